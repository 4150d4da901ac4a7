// Interpreter speed: runs a 65C02 conformance image to its success trap in-process and prints the
// instructions and cycles executed, the host time, and the emulated MIPS and MHz.
//
//   cpu_benchmark [IMAGE] [SUCCESS_TRAP_HEX] [REPEATS] [MODE]
//
// An empty IMAGE takes the default. MODE chooses the loop that runs the image:
//   run         (the default) the core's own loop, RunUntilTrap
//   step        ExecuteInstruction once per instruction
//   budget      Run with instruction budgets counted beforehand, as the run scheduler's slices run
//   watch       RunWatched with the traps marked in the stop table, as a run with --until runs
//   watch-data  the same with an address marked as data as well, so every operand is looked up
//   guarded     RunWatched guarded, as the debugger's G runs it with breakpoints set
//   recording   the same with a step history as a G run records it: addresses, and the registers
//               at JSR, RTS, RTI, BRK and interrupt entries
//   recording-all  every instruction's registers too, as T, N and U record them
// Compare budget with watch and watch-data, and with guarded, for what watching costs; guarded
// with recording for what the history costs.
//
// IMAGE defaults to the 6502 functional test image; its success trap to 0x3469. Traps listed in
// the image's *.expected_traps.tsv (this CPU's deliberate differences) are stepped over as the
// conformance test does; any other trap ends the run with an error.
#include "corvel/core/machine.h"

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

// Addresses of the first column of a tab-separated trap list; '#' lines are comments.
std::set<std::uint16_t> ReadExpectedTraps(const std::string& path) {
    std::set<std::uint16_t> traps;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        traps.insert(static_cast<std::uint16_t>(std::strtoul(line.c_str(), nullptr, 16)));
    }
    return traps;
}

std::string ExpectedTrapsPath(std::string image) {
    const std::string suffix = ".bin";
    if (image.size() > suffix.size() &&
        image.compare(image.size() - suffix.size(), suffix.size(), suffix) == 0)
        image.resize(image.size() - suffix.size());
    return image + ".expected_traps.tsv";
}

// Nothing in the conformance image reads or writes this address: a data mark there is looked up
// at every operand and never stops the run.
constexpr std::uint16_t UnusedAddress = 0xBFF0;

// The same contract as RunUntilTrap, one ExecuteInstruction call at a time.
corvel::RunOutcome StepUntilTrap(corvel::Machine& machine) {
    corvel::RunOutcome outcome;
    for (;;) {
        const std::uint16_t before = machine.state.PC;
        outcome.cycles += machine.ExecuteInstruction();
        ++outcome.instructions;
        if (machine.state.PC == before) break;
    }
    outcome.stop = corvel::RunStop::Trapped;
    return outcome;
}

} // namespace

int main(int argc, char** argv) {
    const std::string image = argc > 1 && argv[1][0] != 0
                                  ? argv[1]
                                  : std::string(CORVEL_CONFORMANCE_DIR) + "/6502_functional_test.BR.bin";
    const auto successTrap =
        static_cast<std::uint16_t>(argc > 2 ? std::strtoul(argv[2], nullptr, 16) : 0x3469);
    const long repeats = argc > 3 ? std::strtol(argv[3], nullptr, 10) : 1;
    if (repeats < 1) {
        std::fprintf(stderr, "cpu_benchmark: REPEATS must be at least 1\n");
        return 2;
    }
    const std::string mode = argc > 4 ? argv[4] : "run";
    const std::set<std::string> modes = {"run",        "step",    "budget",    "watch",
                                         "watch-data", "guarded", "recording", "recording-all"};
    if (!modes.count(mode)) {
        std::fprintf(stderr, "cpu_benchmark: the mode is run, step, budget, watch, watch-data or guarded\n");
        return 2;
    }

    auto machine = std::make_unique<corvel::Machine>();
    std::array<std::uint8_t, 0x10000> original{};
    {
        std::ifstream in(image, std::ios::binary);
        in.read(reinterpret_cast<char*>(original.data()), static_cast<std::streamsize>(original.size()));
        if (!in || in.gcount() != static_cast<std::streamsize>(original.size())) {
            std::fprintf(stderr, "cpu_benchmark: cannot read 65536 bytes from %s\n", image.c_str());
            return 1;
        }
    }
    const std::set<std::uint16_t> expectedTraps = ReadExpectedTraps(ExpectedTrapsPath(image));

    // The watched modes stop before the traps (their instruction is skipped as the others step
    // over it); budget runs the instructions a first, untimed pass counted between them.
    corvel::StopTable& stops = machine->stops;
    stops.Mark(successTrap, 1, corvel::StopTable::Code);
    for (const std::uint16_t trap : expectedTraps)
        stops.Mark(trap, 1, corvel::StopTable::Code);
    const bool recording = mode == "recording" || mode == "recording-all";
    if (mode == "watch-data" || mode == "guarded" || recording)
        stops.Mark(UnusedAddress, 1, corvel::StopTable::Data);
    const auto history = std::make_unique<corvel::StepHistory>();
    std::vector<std::uint64_t> records(corvel::StepHistory::Size);
    if (recording) machine->history = history.get();
    history->registers = mode == "recording-all";
    std::vector<std::uint64_t> segments;
    if (mode == "budget") {
        machine->memory = original;
        machine->state = corvel::MachineState{};
        machine->state.PC = 0x0400;
        for (;;) {
            segments.push_back(machine->RunUntilTrap(UINT64_MAX).instructions);
            if (machine->state.PC == successTrap || !expectedTraps.count(machine->state.PC)) break;
            machine->state.PC = static_cast<std::uint16_t>(machine->state.PC + 2);
        }
    }
    const auto runSegment = [&](std::size_t segment) {
        if (mode == "run") return machine->RunUntilTrap(UINT64_MAX);
        if (mode == "step") return StepUntilTrap(*machine);
        if (mode == "budget") return machine->Run(UINT64_MAX, segments.at(segment));
        if (recording) {
            // As the debugger records: batches that fit the history, read after each.
            corvel::RunOutcome total;
            do {
                history->Restart(records.data());
                const corvel::RunOutcome batch = machine->RunWatched(
                    UINT64_MAX, corvel::StepHistory::Size / 2, corvel::WatchedRun::Guarded);
                total.instructions += batch.instructions;
                total.cycles += batch.cycles;
                total.stop = batch.stop;
            } while (total.stop == corvel::RunStop::InstructionBudget);
            return total;
        }
        return machine->RunWatched(UINT64_MAX, UINT64_MAX,
                                   mode == "guarded" || recording ? corvel::WatchedRun::Guarded
                                                                  : corvel::WatchedRun::Fast);
    };

    std::uint64_t instructions = 0;
    std::uint64_t cycles = 0;
    const auto start = std::chrono::steady_clock::now();
    const std::clock_t cpuStart = std::clock();
    for (long run = 0; run < repeats; ++run) {
        machine->memory = original;
        machine->state = corvel::MachineState{};
        machine->state.PC = 0x0400;
        for (std::size_t segment = 0;; ++segment) {
            const corvel::RunOutcome outcome = runSegment(segment);
            instructions += outcome.instructions;
            cycles += outcome.cycles;
            const std::uint16_t trap = machine->state.PC;
            if (trap == successTrap) break;
            if (!expectedTraps.count(trap)) {
                std::fprintf(stderr, "cpu_benchmark: unexpected trap at 0x%04X\n", trap);
                return 1;
            }
            machine->state.PC = static_cast<std::uint16_t>(trap + 2);
        }
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double cpuSeconds = static_cast<double>(std::clock() - cpuStart) / CLOCKS_PER_SEC;

    std::printf("image         %s\n", image.c_str());
    std::printf("runs          %ld (%s)\n", repeats, mode.c_str());
    std::printf("instructions  %llu\n", static_cast<unsigned long long>(instructions));
    std::printf("cycles        %llu\n", static_cast<unsigned long long>(cycles));
    // Wall time counts the moments the host gave the processor to other programs; processor time
    // does not, so on a shared machine it is the steadier figure.
    const auto report = [&](const char* clock, double elapsed) {
        std::printf("%-9s seconds %.3f   emulated MIPS %.1f   emulated MHz %.1f\n", clock, elapsed,
                    static_cast<double>(instructions) / elapsed / 1e6,
                    static_cast<double>(cycles) / elapsed / 1e6);
    };
    report("wall", seconds);
    report("processor", cpuSeconds);
    return 0;
}
