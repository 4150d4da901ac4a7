// Whole-program CPU conformance: the two public 65C02 functional test images run to their success
// traps. A trap is an instruction that leaves PC where it was. The checks where this CPU
// deliberately differs from a WDC 65C02 (BRK keeps D and leaves B clear in P, RTI clears I,
// RMB/SMB set N and Z) are listed beside each image with the expected difference between A and the
// compared value; each must fire with exactly that difference, and the run resumes after it.
#include "corvel/core/machine.h"

#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#ifndef CORVEL_CONFORMANCE_DIR
#error "CORVEL_CONFORMANCE_DIR must name the folder of the conformance images"
#endif

namespace {

struct ImageCase {
    const char* name;             // file name stem
    std::uint16_t successTrap;    // the trap that ends a passing run
    std::uint16_t testNumberByte; // where the program keeps the number of the running test
};

struct TrapInfo {
    std::string testNumber;
    std::string section;
};

std::string ConformancePath(const std::string& file) {
    return std::string(CORVEL_CONFORMANCE_DIR) + "/" + file;
}

// Tab-separated rows keyed by their first column, a hexadecimal address; '#' lines and the header
// row are skipped.
std::map<std::uint16_t, std::vector<std::string>> ReadTrapTable(const std::string& path) {
    std::map<std::uint16_t, std::vector<std::string>> rows;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#' || line.rfind("addr", 0) == 0) continue;
        std::vector<std::string> cells;
        std::stringstream split(line);
        for (std::string cell; std::getline(split, cell, '\t');)
            cells.push_back(cell);
        rows[static_cast<std::uint16_t>(std::stoul(cells.at(0), nullptr, 16))] = cells;
    }
    return rows;
}

class Conformance : public testing::TestWithParam<ImageCase> {};

TEST_P(Conformance, RunsToSuccessTrapWithOnlyTheListedDifferences) {
    const ImageCase image = GetParam();
    const std::string stem = ConformancePath(image.name);

    auto machine = std::make_unique<corvel::Machine>();
    {
        std::ifstream in(stem + ".BR.bin", std::ios::binary);
        ASSERT_TRUE(in) << "cannot open " << stem << ".BR.bin";
        in.read(reinterpret_cast<char*>(machine->memory.data()), 0x10000);
        ASSERT_EQ(in.gcount(), 0x10000) << stem << ".BR.bin is not 64 KB";
    }
    std::map<std::uint16_t, unsigned> expectedDiff;
    for (const auto& [address, cells] : ReadTrapTable(stem + ".BR.expected_traps.tsv"))
        expectedDiff[address] = static_cast<unsigned>(std::stoul(cells.at(1), nullptr, 16));
    ASSERT_FALSE(expectedDiff.empty()) << "no expected traps read for " << image.name;
    std::map<std::uint16_t, TrapInfo> trapInfo;
    for (const auto& [address, cells] : ReadTrapTable(stem + ".traps.tsv"))
        trapInfo[address] = TrapInfo{cells.at(2), cells.at(3)};
    ASSERT_TRUE(trapInfo.count(image.successTrap)) << "trap table missing for " << image.name;

    auto& state = machine->state;
    state.PC = 0x0400;
    state.S = 0x01FF;
    std::map<std::uint16_t, int> fired;
    std::uint64_t instructions = 0;
    constexpr std::uint64_t Limit = 200'000'000; // the longer image needs about 31 million
    for (;;) {
        const corvel::RunOutcome outcome = machine->RunUntilTrap(Limit - instructions);
        instructions += outcome.instructions;
        ASSERT_EQ(outcome.stop, corvel::RunStop::Trapped)
            << "no trap within " << Limit << " instructions, PC " << std::hex << state.PC;
        const std::uint16_t trap = state.PC;
        if (trap == image.successTrap) break;

        char where[16];
        std::snprintf(where, sizeof where, "0x%04X", trap);
        const auto info = trapInfo.find(trap);
        const std::string described =
            info == trapInfo.end()
                ? std::string(" (not a listed trap; test number byte ") +
                      std::to_string(machine->memory[image.testNumberByte]) + ")"
                : " in test " + info->second.testNumber + " \"" + info->second.section + "\"";
        const auto expected = expectedDiff.find(trap);
        ASSERT_NE(expected, expectedDiff.end()) << "unexpected trap at " << where << described;
        // Each listed trap is a `CMP #imm` followed by `BNE *`.
        ASSERT_EQ(machine->memory[static_cast<std::uint16_t>(trap - 2)], 0xC9) << where;
        const unsigned diff = state.A ^ machine->memory[static_cast<std::uint16_t>(trap - 1)];
        EXPECT_EQ(diff, expected->second) << "difference at " << where << described;
        ++fired[trap];
        state.PC = static_cast<std::uint16_t>(trap + 2);
    }
    for (const auto& [address, diff] : expectedDiff)
        EXPECT_TRUE(fired.count(address)) << "listed trap at 0x" << std::hex << address
                                          << " never fired: the CPU behaved like a WDC 65C02 there";
}

INSTANTIATE_TEST_SUITE_P(Images, Conformance,
                         testing::Values(ImageCase{"6502_functional_test", 0x3469, 0x0200},
                                         ImageCase{"65C02_extended_opcodes_test", 0x24F1, 0x0202}),
                         [](const testing::TestParamInfo<ImageCase>& param) {
                             return param.index == 0 ? std::string("Functional6502")
                                                     : std::string("Extended65C02");
                         });

} // namespace
