// Single instructions as tables of cases: addressing arithmetic at the page and address-space
// edges, cycle counts and their extras, binary and decimal arithmetic, BIT, shifts, the 65C02 bit
// instructions and the stack instructions, each with the flags this CPU gives.
#include "corvel/core/machine.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

using corvel::Machine;
namespace flag = corvel::flag;
// Runs one instruction per table row on a fresh Machine and compares the returned cycle count, the
// registers, PC and chosen memory bytes with the row. A single TEST_P body serves all the suites:
// it writes the program, then the row's memory bytes, then the registers, executes once and
// checks. Rows use designated initializers and name just the registers that differ from the
// defaults in Registers, so the expected state is complete even where a row looks sparse. The
// short flag names let a row spell its expected P as a union of bits.
constexpr std::uint8_t N = flag::N, V = flag::V, R = flag::R, B = flag::B, D = flag::D, I = flag::I,
                       Z = flag::Z, C = flag::C;

// Serves in both directions: as a byte written before the run and as a byte expected after it.
struct Poke {
    std::uint16_t address;
    std::uint8_t value;
};

// The defaults apply to the expected state as well. A register omitted from `after` is required to
// hold its default, not merely to be unchanged, so a row that starts with .x = 0x20 and leaves X
// alone must repeat .x = 0x20 in `after`.
struct Registers {
    std::uint8_t a = 0;
    std::uint8_t x = 0;
    std::uint8_t y = 0;
    // R is set by default, so a row that lists no flags expects P to be exactly 0x20.
    std::uint8_t p = R;
    std::uint16_t s = 0x01FF;
};

// One instruction placed at `at`, run once from the given registers and memory.
struct InstructionCase {
    const char* name;
    std::vector<std::uint8_t> program;
    Registers before;
    // Written after the program bytes, so an address that overlaps the program replaces the
    // instruction.
    std::vector<Poke> memoryBefore;
    Registers after;
    // Just these addresses are checked. A row that must show a dropped or wrapped write has to
    // list the byte that should have stayed as it was.
    std::vector<Poke> memoryAfter;
    // An int, because -1 must stay distinct from all 65536 possible PC values.
    int pcAfter = -1; // -1: the byte after the program
    std::uint32_t cycles = 0;
    // Kept last so that rows running at the usual address can leave it out. Rows that need a page
    // or 64K edge set it, such as 0xFFFF for an opcode whose operand lies at 0x0000.
    std::uint16_t at = 0x0200;
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter; without it, the
// struct would be shown as raw bytes.
void PrintTo(const InstructionCase& c, std::ostream* out) {
    *out << c.name;
}
// The result becomes part of the test's name, so row names must be unique within a suite and use
// only letters, digits and underscores.
std::string CaseName(const testing::TestParamInfo<InstructionCase>& param) {
    return param.param.name;
}

class Instruction : public testing::TestWithParam<InstructionCase> {};

TEST_P(Instruction, GivesRegistersMemoryPcAndCycles) {
    const InstructionCase& c = GetParam();
    auto machine = std::make_unique<Machine>();
    // The cast keeps the index inside the 64K array if a program runs past 0xFFFF.
    for (std::size_t i = 0; i < c.program.size(); ++i)
        machine->memory[static_cast<std::uint16_t>(c.at + i)] = c.program[i];
    for (const Poke& poke : c.memoryBefore)
        machine->memory[poke.address] = poke.value;
    // Both interrupt lines are 1, which is released, and waiting and stopped are 0. A pulled line
    // could add an interrupt entry to the same call and change the cycles, S and PC.
    machine->state = {c.before.a, c.before.x, c.before.y, c.before.p, c.at, c.before.s, 1, 1, 0, 0};

    EXPECT_EQ(machine->ExecuteInstruction(), c.cycles);

    const auto& s = machine->state;
    EXPECT_EQ(s.A, c.after.a);
    EXPECT_EQ(s.X, c.after.x);
    EXPECT_EQ(s.Y, c.after.y);
    EXPECT_EQ(s.P, c.after.p) << "P is " << std::hex << int(s.P) << ", expected " << int(c.after.p);
    EXPECT_EQ(s.S, c.after.s);
    // The default PC wraps like the CPU's: a two-byte program at 0x0200 gives 0x0202, and one at
    // 0xFFFE would give 0x0000.
    const int pc = c.pcAfter >= 0 ? c.pcAfter : (c.at + static_cast<int>(c.program.size())) & 0xFFFF;
    EXPECT_EQ(s.PC, pc);
    for (const Poke& poke : c.memoryAfter)
        EXPECT_EQ(machine->memory[poke.address], poke.value) << "at " << std::hex << poke.address;
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Addressing, Instruction, testing::Values(
    InstructionCase{"LdaImmediate", {0xA9, 0x42}, {}, {}, {.a = 0x42}, {}, -1, 2},
    InstructionCase{"LdaAbsXWrapsAt64K", {0xBD, 0xF0, 0xFF}, {.x = 0x20}, {{0x0010, 0x99}},
                    {.a = 0x99, .x = 0x20, .p = R | N}, {}, -1, 4},
    InstructionCase{"LdaIndirectYCrossingPageCostsNoExtra", {0xB1, 0x80}, {.y = 0x20},
                    {{0x0080, 0xF0}, {0x0081, 0x12}, {0x1310, 0x01}}, {.a = 0x01, .y = 0x20}, {}, -1, 5},
    InstructionCase{"LdaIndirectYWrapsAt64K", {0xB1, 0x80}, {.y = 0x20},
                    {{0x0080, 0xF0}, {0x0081, 0xFF}, {0x0010, 0x07}}, {.a = 0x07, .y = 0x20}, {}, -1, 5},
    InstructionCase{"LdaIndexedIndirectPointerAt0xFFReadsPage1", {0xA1, 0xFF}, {},
                    {{0x00FF, 0x34}, {0x0100, 0x12}, {0x0000, 0x56}, {0x1234, 0x0A}}, {.a = 0x0A}, {}, -1, 6},
    InstructionCase{"LdaIndexedIndirectWrapsInPageZero", {0xA1, 0xF0}, {.x = 0x20},
                    {{0x0010, 0x00}, {0x0011, 0x30}, {0x3000, 0x5A}}, {.a = 0x5A, .x = 0x20}, {}, -1, 6},
    InstructionCase{"LdaZeroPageIndirect", {0xB2, 0x40}, {}, {{0x0040, 0x00}, {0x0041, 0x30}, {0x3000, 0x80}},
                    {.a = 0x80, .p = R | N}, {}, -1, 5},
    InstructionCase{"LdaZeroPageXWrapsInPageZero", {0xB5, 0xF0}, {.x = 0x20}, {{0x0010, 0x11}, {0x0110, 0x22}},
                    {.a = 0x11, .x = 0x20}, {}, -1, 4},
    InstructionCase{"LdxZeroPageYWrapsInPageZero", {0xB6, 0xF0}, {.y = 0x20}, {{0x0010, 0x00}, {0x0110, 0x22}},
                    {.x = 0x00, .y = 0x20, .p = R | Z}, {}, -1, 4},
    InstructionCase{"StxZeroPageY", {0x96, 0xF0}, {.x = 0x77, .y = 0x20}, {}, {.x = 0x77, .y = 0x20},
                    {{0x0010, 0x77}, {0x0110, 0x00}}, -1, 4},
    InstructionCase{"StaIndirectY", {0x91, 0x80}, {.a = 0x3C, .y = 0x01}, {{0x0080, 0xFF}, {0x0081, 0x20}},
                    {.a = 0x3C, .y = 0x01}, {{0x2100, 0x3C}}, -1, 6},
    InstructionCase{"StaToFirmwareIsDropped", {0x8D, 0x00, 0x80}, {.a = 0x55}, {{0x8000, 0x11}}, {.a = 0x55},
                    {{0x8000, 0x11}}, -1, 4},
    InstructionCase{"StaToRamBlockInFirmwareStores", {0x8D, 0x7F, 0xA6}, {.a = 0x55}, {}, {.a = 0x55},
                    {{0xA67F, 0x55}}, -1, 4},
    InstructionCase{"StzAbsX", {0x9E, 0x00, 0x30}, {.x = 0x05}, {{0x3005, 0xFF}}, {.x = 0x05}, {{0x3005, 0x00}},
                    -1, 5},
    InstructionCase{"OpcodeAt0xFFFFTakesOperandFromPageZero", {0xAD}, {}, {{0x0000, 0x34}, {0x0001, 0x12},
                    {0x1234, 0x66}}, {.a = 0x66}, {}, 0x0002, 4, 0xFFFF},
    InstructionCase{"AbsoluteOperandStraddles0xFFFF", {0xAD, 0x00}, {}, {{0x0000, 0x30}, {0x3000, 0x44}},
                    {.a = 0x44}, {}, 0x0001, 4, 0xFFFE},
    InstructionCase{"JmpAbsolute", {0x4C, 0x34, 0x12}, {}, {}, {}, {}, 0x1234, 3},
    InstructionCase{"JmpIndirectReadsAcrossPage", {0x6C, 0xFF, 0x10}, {}, {{0x10FF, 0x78}, {0x1100, 0x56},
                    {0x1000, 0xEE}}, {}, {}, 0x5678, 6},
    InstructionCase{"JmpIndexedIndirectWrapsAt64K", {0x7C, 0xF0, 0xFF}, {.x = 0x20}, {{0x0010, 0x00},
                    {0x0011, 0x40}}, {.x = 0x20}, {}, 0x4000, 6},
    InstructionCase{"TxsAndTsxAtBottomOfStack", {0x9A}, {.x = 0x00}, {}, {.x = 0x00, .s = 0x0100}, {}, -1, 2},
    InstructionCase{"TsxSetsZ", {0xBA}, {.x = 0x55, .s = 0x0100}, {}, {.x = 0x00, .p = R | Z, .s = 0x0100}, {},
                    -1, 2},
    InstructionCase{"TransferSetsN", {0xAA}, {.a = 0x80}, {}, {.a = 0x80, .x = 0x80, .p = R | N}, {}, -1, 2},
    InstructionCase{"DexWraps", {0xCA}, {.x = 0x00}, {}, {.x = 0xFF, .p = R | N}, {}, -1, 2},
    InstructionCase{"CmpLessGivesNoCarryAndN", {0xC9, 0x80}, {.a = 0x7F}, {}, {.a = 0x7F, .p = R | N}, {}, -1, 2},
    InstructionCase{"CpxEqualGivesZAndC", {0xE0, 0x40}, {.x = 0x40}, {}, {.x = 0x40, .p = R | Z | C}, {}, -1, 2},
    InstructionCase{"CpyIgnoresDecimalMode", {0xC0, 0x01}, {.y = 0x10, .p = R | D}, {}, {.y = 0x10, .p = R | D | C},
                    {}, -1, 2}), CaseName);

// The displacement is signed and counts from the byte after the branch. BEQ at 0x0200 with 0x80
// goes to 0x0202 - 128 = 0x0182 and still costs 3 cycles although it changes page. BRA at 0xFFFD
// with 0x10 goes from 0xFFFF to 0x000F. BBS and BBR are three bytes long, so 0x05 leads from
// 0x0203 to 0x0208, at 6 cycles taken and 5 not taken. Undefined opcodes still have a length and a
// cycle count: 0x5C steps over three bytes in 8 cycles.
INSTANTIATE_TEST_SUITE_P(BranchCycles, Instruction, testing::Values(
    InstructionCase{"BneTakenForwardAcrossPage", {0xD0, 0x10}, {}, {}, {}, {}, 0x0310, 3, 0x02FE},
    InstructionCase{"BneNotTaken", {0xD0, 0x10}, {.p = R | Z}, {}, {.p = R | Z}, {}, -1, 2},
    InstructionCase{"BeqTakenBackwardAcrossPage", {0xF0, 0x80}, {.p = R | Z}, {}, {.p = R | Z}, {}, 0x0182, 3},
    InstructionCase{"BraForward", {0x80, 0x7F}, {}, {}, {}, {}, 0x0281, 3},
    InstructionCase{"BraBackward", {0x80, 0xFE}, {}, {}, {}, {}, 0x0200, 3},
    InstructionCase{"BranchWrapsAt64K", {0x80, 0x10}, {}, {}, {}, {}, 0x000F, 3, 0xFFFD},
    InstructionCase{"BbsTaken", {0xFF, 0x10, 0x05}, {}, {{0x0010, 0x80}}, {}, {}, 0x0208, 6},
    InstructionCase{"BbsNotTakenKeepsFlags", {0xFF, 0x10, 0x05}, {.p = 0xFF}, {{0x0010, 0x7F}}, {.p = 0xFF}, {},
                    -1, 5},
    InstructionCase{"BbrTakenBackward", {0x0F, 0x10, 0xFD}, {}, {{0x0010, 0xFE}}, {}, {}, 0x0200, 6},
    InstructionCase{"IncAbsXCostsSix", {0xFE, 0x00, 0x30}, {.x = 1}, {{0x3001, 0x7F}}, {.x = 1, .p = R | N},
                    {{0x3001, 0x80}}, -1, 6},
    InstructionCase{"DecAbsXCostsSix", {0xDE, 0x00, 0x30}, {.x = 1}, {{0x3001, 0x01}}, {.x = 1, .p = R | Z},
                    {{0x3001, 0x00}}, -1, 6},
    InstructionCase{"UndefinedThreeByteEightCycles", {0x5C, 0x10, 0xA0}, {}, {}, {}, {}, -1, 8},
    InstructionCase{"UndefinedTwoByteThreeCycles", {0x44, 0x10}, {}, {}, {}, {}, -1, 3}), CaseName);

// Decimal mode costs one extra cycle and leaves V alone. A byte counts as high nibble times ten
// plus low nibble, even above 9: 0x0F is 15, and 0xFF is 165, which gives 0x65 with carry. 58 + 46
// + 1 is 105, giving 0x05 with carry. Subtraction takes one more when C is clear and brings a
// negative result back modulo 100: 0 - 99 - 1 gives 0x00 with Z set and C clear, and 0 - 165 - 1 =
// -166 gives 0x34. In binary mode 0x7F + 0x01 sets V because two positive values give a negative
// one.
INSTANTIATE_TEST_SUITE_P(Arithmetic, Instruction, testing::Values(
    InstructionCase{"AdcSignedOverflow", {0x69, 0x01}, {.a = 0x7F}, {}, {.a = 0x80, .p = R | N | V}, {}, -1, 2},
    InstructionCase{"AdcCarryOutToZero", {0x69, 0xFF}, {.a = 0x01}, {}, {.a = 0x00, .p = R | Z | C}, {}, -1, 2},
    InstructionCase{"AdcCarryInClearsV", {0x69, 0x00}, {.a = 0xFF, .p = R | V | C}, {},
                    {.a = 0x00, .p = R | Z | C}, {}, -1, 2},
    InstructionCase{"AdcNegativeOverflow", {0x69, 0x80}, {.a = 0x80}, {}, {.a = 0x00, .p = R | V | Z | C}, {}, -1, 2},
    InstructionCase{"SbcBinaryOverflow", {0xE9, 0x01}, {.a = 0x80, .p = R | C}, {}, {.a = 0x7F, .p = R | V | C},
                    {}, -1, 2},
    InstructionCase{"SbcBinaryBorrow", {0xE9, 0x01}, {.a = 0x00}, {}, {.a = 0xFE, .p = R | N}, {}, -1, 2},
    InstructionCase{"AdcDecimalCarryAndExtraCycleKeepsV", {0x69, 0x46}, {.a = 0x58, .p = R | D | V | C}, {},
                    {.a = 0x05, .p = R | D | V | C}, {}, -1, 3},
    InstructionCase{"AdcDecimalKeepsVClear", {0x69, 0x50}, {.a = 0x50, .p = R | D}, {}, {.a = 0x00, .p = R | D | Z | C},
                    {}, -1, 3},
    InstructionCase{"AdcDecimalWrapsTo00", {0x69, 0x01}, {.a = 0x99, .p = R | D}, {}, {.a = 0x00, .p = R | D | Z | C},
                    {}, -1, 3},
    InstructionCase{"AdcDecimalNibbleAbove9CountsBinary", {0x69, 0x0F}, {.a = 0x00, .p = R | D}, {},
                    {.a = 0x15, .p = R | D}, {}, -1, 3},
    InstructionCase{"AdcDecimalFFReadsAs165", {0x69, 0x00}, {.a = 0xFF, .p = R | D}, {}, {.a = 0x65, .p = R | D | C},
                    {}, -1, 3},
    InstructionCase{"AdcDecimalFromZeroPageCostsExtra", {0x65, 0x10}, {.a = 0x19, .p = R | D}, {{0x0010, 0x01}},
                    {.a = 0x20, .p = R | D}, {}, -1, 4},
    InstructionCase{"SbcDecimalBorrowTo99", {0xE9, 0x01}, {.a = 0x00, .p = R | D | C}, {}, {.a = 0x99, .p = R | D | N},
                    {}, -1, 3},
    InstructionCase{"SbcDecimalMinus100GivesZero", {0xE9, 0x99}, {.a = 0x00, .p = R | D}, {},
                    {.a = 0x00, .p = R | D | Z}, {}, -1, 3},
    InstructionCase{"SbcDecimalBorrowIn", {0xE9, 0x25}, {.a = 0x50, .p = R | D}, {}, {.a = 0x24, .p = R | D | C},
                    {}, -1, 3},
    InstructionCase{"SbcDecimalKeepsV", {0xE9, 0x01}, {.a = 0x10, .p = R | D | V | C}, {},
                    {.a = 0x09, .p = R | D | V | C}, {}, -1, 3},
    InstructionCase{"SbcDecimalLowestDifference", {0xE9, 0xFF}, {.a = 0x00, .p = R | D}, {},
                    {.a = 0x34, .p = R | D}, {}, -1, 3}), CaseName);

// Immediate BIT changes Z alone, while the memory forms also copy bits 7 and 6 of the operand to N
// and V, so an operand of 0x01 clears both. Shifting protected memory still sets the flags from
// the computed byte: 0x81 becomes 0x02 with carry, yet 0x8000 keeps 0x81. TSB takes Z from A AND
// the old byte, before the bits are merged: 0x0F and 0xF0 share no bit, so Z is set while 0xFF is
// stored. RMB5 turns 0xFF into 0xDF, and N follows bit 7 of that result.
INSTANTIATE_TEST_SUITE_P(LogicBitsAndShifts, Instruction, testing::Values(
    InstructionCase{"OraKeepsCAndV", {0x09, 0x80}, {.a = 0x01, .p = R | V | C}, {}, {.a = 0x81, .p = R | N | V | C},
                    {}, -1, 2},
    InstructionCase{"AndToZero", {0x29, 0x0F}, {.a = 0xF0}, {}, {.a = 0x00, .p = R | Z}, {}, -1, 2},
    InstructionCase{"EorIndirectY", {0x51, 0x80}, {.a = 0xFF, .y = 1}, {{0x0080, 0x00}, {0x0081, 0x30},
                    {0x3001, 0x0F}}, {.a = 0xF0, .y = 1, .p = R | N}, {}, -1, 5},
    InstructionCase{"BitImmediateOnlyZ", {0x89, 0xC0}, {.a = 0x00, .p = R}, {}, {.a = 0x00, .p = R | Z}, {}, -1, 2},
    InstructionCase{"BitImmediateKeepsNV", {0x89, 0x00}, {.a = 0xFF, .p = R | N | V}, {},
                    {.a = 0xFF, .p = R | N | V | Z}, {}, -1, 2},
    InstructionCase{"BitZeroPageCopiesNV", {0x24, 0x10}, {.a = 0xFF}, {{0x0010, 0xC0}},
                    {.a = 0xFF, .p = R | N | V}, {}, -1, 3},
    InstructionCase{"BitAbsXClearsNV", {0x3C, 0x00, 0x30}, {.a = 0x01, .x = 2, .p = R | N | V},
                    {{0x3002, 0x01}}, {.a = 0x01, .x = 2}, {}, -1, 4},
    InstructionCase{"RorAccumulator", {0x6A}, {.a = 0x01, .p = R | C}, {}, {.a = 0x80, .p = R | N | C}, {}, -1, 2},
    InstructionCase{"RolAccumulator", {0x2A}, {.a = 0x80}, {}, {.a = 0x00, .p = R | Z | C}, {}, -1, 2},
    InstructionCase{"LsrAccumulatorClearsN", {0x4A}, {.a = 0x01, .p = R | N}, {}, {.a = 0x00, .p = R | Z | C}, {},
                    -1, 2},
    InstructionCase{"AslZeroPage", {0x06, 0x10}, {.p = R | V}, {{0x0010, 0xC0}}, {.p = R | N | V | C},
                    {{0x0010, 0x80}}, -1, 5},
    InstructionCase{"RorAbsoluteCarryIn", {0x6E, 0x00, 0x30}, {.p = R | C}, {{0x3000, 0x02}}, {.p = R | N},
                    {{0x3000, 0x81}}, -1, 6},
    InstructionCase{"AslOnFirmwareFlagsFromByteWriteDropped", {0x0E, 0x00, 0x80}, {}, {{0x8000, 0x81}},
                    {.p = R | C}, {{0x8000, 0x81}}, -1, 6},
    InstructionCase{"InaWraps", {0x1A}, {.a = 0xFF}, {}, {.a = 0x00, .p = R | Z}, {}, -1, 2},
    InstructionCase{"DeaIgnoresDecimal", {0x3A}, {.a = 0x10, .p = R | D}, {}, {.a = 0x0F, .p = R | D}, {}, -1, 2},
    InstructionCase{"TsbSetsBitsZFromAnd", {0x04, 0x10}, {.a = 0x0F}, {{0x0010, 0xF0}}, {.a = 0x0F, .p = R | Z},
                    {{0x0010, 0xFF}}, -1, 5},
    InstructionCase{"TrbClearsBitsKeepsNVC", {0x1C, 0x00, 0x30}, {.a = 0x0F, .p = R | N | V | C},
                    {{0x3000, 0xFF}}, {.a = 0x0F, .p = R | N | V | C}, {{0x3000, 0xF0}}, -1, 6},
    InstructionCase{"Smb7SetsN", {0xF7, 0x10}, {.p = R | Z}, {{0x0010, 0x00}}, {.p = R | N}, {{0x0010, 0x80}}, -1, 5},
    InstructionCase{"Rmb0SetsZ", {0x07, 0x10}, {.p = R | N}, {{0x0010, 0x01}}, {.p = R | Z}, {{0x0010, 0x00}}, -1, 5},
    InstructionCase{"Rmb5KeepsVC", {0x57, 0x10}, {.p = R | V | C}, {{0x0010, 0xFF}}, {.p = R | N | V | C},
                    {{0x0010, 0xDF}}, -1, 5}), CaseName);

INSTANTIATE_TEST_SUITE_P(Stack, Instruction, testing::Values(
    InstructionCase{"PhpSetsRInPAndPushesBAsStored", {0x08}, {.p = 0x00}, {}, {.p = R, .s = 0x01FE},
                    {{0x01FF, 0x20}}, -1, 3},
    InstructionCase{"PhpPushesStoredB", {0x08}, {.p = B}, {}, {.p = R | B, .s = 0x01FE}, {{0x01FF, 0x30}}, -1, 3},
    InstructionCase{"PlpLoadsAllEightBits", {0x28}, {.p = R, .s = 0x01FE}, {{0x01FF, 0x10}}, {.p = B}, {}, -1, 4},
    InstructionCase{"PlaWrapsToBottomOfStack", {0x68}, {.s = 0x01FF}, {{0x0100, 0x80}},
                    {.a = 0x80, .p = R | N, .s = 0x0100}, {}, -1, 4},
    InstructionCase{"PhxWrapsToTopOfStack", {0xDA}, {.x = 0x42, .s = 0x0100}, {}, {.x = 0x42, .s = 0x01FF},
                    {{0x0100, 0x42}}, -1, 3},
    InstructionCase{"PlySetsZ", {0x7A}, {.y = 0x42, .s = 0x01FE}, {{0x01FF, 0x00}}, {.y = 0x00, .p = R | Z}, {}, -1,
                    4},
    InstructionCase{"JsrPushesLastByteAddress", {0x20, 0x34, 0x12}, {}, {}, {.s = 0x01FD},
                    {{0x01FF, 0x02}, {0x01FE, 0x02}}, 0x1234, 6},
    InstructionCase{"RtsAddsOne", {0x60}, {.s = 0x01FD}, {{0x01FE, 0x02}, {0x01FF, 0x02}}, {}, {}, 0x0203, 6},
    InstructionCase{"BrkPushesBAndKeepsD", {0x00, 0xEA}, {.p = R | D}, {{0xFFFE, 0x00}, {0xFFFF, 0x90}},
                    {.p = R | D | I, .s = 0x01FC}, {{0x01FF, 0x02}, {0x01FE, 0x02}, {0x01FD, R | D | B}}, 0x9000, 7},
    InstructionCase{"BrkClearsStoredB", {0x00}, {.p = R | B}, {{0xFFFE, 0x00}, {0xFFFF, 0x90}},
                    {.p = R | I, .s = 0x01FC}, {{0x01FD, R | B}}, 0x9000, 7},
    InstructionCase{"RtiClearsIAndDoesNotAddOne", {0x40}, {.p = R, .s = 0x01FC},
                    {{0x01FD, 0xFF}, {0x01FE, 0x34}, {0x01FF, 0x12}}, {.p = 0xFB}, {}, 0x1234, 6}), CaseName);
// clang-format on

} // namespace
