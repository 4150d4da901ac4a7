// Free-run speed with the debugger's entries set against a run with none: the run scheduler's
// unpaced slices, as the window and the headless run drive them, over a busy program that polls
// the keyboard, calls a subroutine, does arithmetic on zero page and, once every 256 rounds, writes
// to page 4. The entries are ten breakpoints (nine at addresses never reached, one on the rare
// path with a condition that never holds) and two write watches, on page 6 (never touched) and on
// page 4 (touched rarely, outside the watched range).
//   free_run_entries_benchmark [--seconds N] [--rounds N]
// Prints each configuration's emulated MHz (the best of the rounds) and their ratio.
#include "corvel/debugger/watch_list.h"
#include "corvel/shell/scheduler.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

class SteadyClock final : public corvel::Clock {
public:
    std::uint32_t NowMilliseconds() override {
        const auto now = std::chrono::steady_clock::now().time_since_epoch();
        return static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
    }
};

// 0200 LDX #FF / TXS / CLD
// 0204 loop: LDA $A000 / JSR add_up / INX / BNE loop
// 020D INY / STA $0480 / BRA loop
// 0214 add_up: CLC / LDA $10 / ADC #3 / STA $10 / LDA $11 / ADC #0 / STA $11 / RTS
constexpr std::uint8_t Program[] = {0xA2, 0xFF, 0x9A, 0xD8, 0xAD, 0x00, 0xA0, 0x20, 0x14, 0x02, 0xE8, 0xD0,
                                    0xF7, 0xC8, 0x8D, 0x80, 0x04, 0x80, 0xF1, 0xEA, 0x18, 0xA5, 0x10, 0x69,
                                    0x03, 0x85, 0x10, 0xA5, 0x11, 0x69, 0x00, 0x85, 0x11, 0x60};

// Emulated MHz over `seconds` of unpaced slices.
double Measure(bool withEntries, double seconds) {
    auto machine = std::make_unique<corvel::Machine>();
    std::copy(std::begin(Program), std::end(Program), machine->memory.begin() + 0x0200);
    machine->state.PC = 0x0200;
    SteadyClock clock;
    corvel::RunScheduler scheduler(*machine, clock);
    scheduler.unpaced = true;
    corvel::WatchList entries;
    const corvel::SymbolTable symbols;
    if (withEntries) {
        using corvel::EntryKind;
        for (std::uint16_t k = 0; k < 9; ++k)
            entries.Add({EntryKind::Breakpoint, static_cast<std::uint16_t>(0x0700 + 3 * k), 1, ""}, symbols);
        entries.Add({EntryKind::Breakpoint, 0x020D, 1, "Y == 1000"}, symbols);
        entries.Add({EntryKind::WriteWatch, 0x0600, 0x40, ""}, symbols);
        entries.Add({EntryKind::WriteWatch, 0x0400, 0x10, ""}, symbols);
        scheduler.entries = &entries;
    }
    std::uint64_t cycles = 0;
    const auto start = std::chrono::steady_clock::now();
    double elapsed = 0;
    while (elapsed < seconds) {
        for (int slice = 0; slice < 100; ++slice) {
            const corvel::SliceResult result = scheduler.RunSlice();
            if (result.end == corvel::SliceEnd::EntryFired) {
                std::fprintf(stderr, "an entry fired: the program is not the one measured\n");
                std::exit(1);
            }
            cycles += result.cycles;
        }
        elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    return static_cast<double>(cycles) / elapsed / 1e6;
}

} // namespace

int main(int argc, char** argv) {
    double seconds = 2;
    int rounds = 3;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--seconds") seconds = std::atof(argv[i + 1]);
        if (option == "--rounds") rounds = std::max(1, std::atoi(argv[i + 1]));
    }
    double none = 0;
    double some = 0;
    // Alternated, so that a change in the host's load falls on both.
    for (int round = 0; round < rounds; ++round) {
        none = std::max(none, Measure(false, seconds));
        some = std::max(some, Measure(true, seconds));
    }
    std::printf("free run, no entries:             %8.1f MHz\n", none);
    std::printf("free run, 10 BP and 2 WW entries: %8.1f MHz\n", some);
    std::printf("ratio:                            %8.3f (at least 0.7 wanted)\n", some / none);
    return 0;
}
