// The instruction vocabulary against the 65C02 opcode map, and the interpreter against the
// vocabulary: every opcode moves PC by its table length and costs its table cycles.
#include "corvel/core/machine.h"
#include "corvel/core/opcodes.h"

#include <array>
#include <cstdio>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

using corvel::AddressingMode;
using corvel::Machine;
using corvel::OpcodeTable;
namespace flag = corvel::flag;

// Formats an opcode for failure messages, padded to two digits, so 5 reads 0x05. An opcode needs
// five bytes with the terminator, and snprintf would cut a larger value short instead of
// overrunning the buffer.
std::string Hex(unsigned opcode) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", opcode);
    return text;
}

// The opcode map by instruction and mode; -1 where the instruction has no such form.
struct MapRow {
    const char* mnemonic;
    // The position in the array carries the meaning: it must keep the order of MapColumns and of
    // the cycle arrays in MapFormCycles, which are indexed by the same column.
    std::array<int, 9> opcodes; // imm, zp, zp-indexed, abs, abs,X, abs,Y, (zp,X), (zp),Y, (zp)
};
// The mode expected for each column of a MapRow. The zp-indexed column says ZeroPageX here, and
// the first test swaps in ZeroPageY for the two instructions that index by Y.
constexpr std::array<AddressingMode, 9> MapColumns{
    AddressingMode::Immediate,         AddressingMode::ZeroPage,          AddressingMode::ZeroPageX,
    AddressingMode::Absolute,          AddressingMode::AbsoluteX,         AddressingMode::AbsoluteY,
    AddressingMode::ZeroPageXIndirect, AddressingMode::ZeroPageIndirectY, AddressingMode::ZeroPageIndirect};
// clang-format off
const std::vector<MapRow> OpcodeMap{
    {"ORA", {0x09, 0x05, 0x15, 0x0D, 0x1D, 0x19, 0x01, 0x11, 0x12}},
    {"AND", {0x29, 0x25, 0x35, 0x2D, 0x3D, 0x39, 0x21, 0x31, 0x32}},
    {"EOR", {0x49, 0x45, 0x55, 0x4D, 0x5D, 0x59, 0x41, 0x51, 0x52}},
    {"ADC", {0x69, 0x65, 0x75, 0x6D, 0x7D, 0x79, 0x61, 0x71, 0x72}},
    {"STA", {  -1, 0x85, 0x95, 0x8D, 0x9D, 0x99, 0x81, 0x91, 0x92}},
    {"LDA", {0xA9, 0xA5, 0xB5, 0xAD, 0xBD, 0xB9, 0xA1, 0xB1, 0xB2}},
    {"CMP", {0xC9, 0xC5, 0xD5, 0xCD, 0xDD, 0xD9, 0xC1, 0xD1, 0xD2}},
    {"SBC", {0xE9, 0xE5, 0xF5, 0xED, 0xFD, 0xF9, 0xE1, 0xF1, 0xF2}},
    {"LDX", {0xA2, 0xA6, 0xB6, 0xAE,   -1, 0xBE,   -1,   -1,   -1}}, // zp,Y
    {"LDY", {0xA0, 0xA4, 0xB4, 0xAC, 0xBC,   -1,   -1,   -1,   -1}},
    {"STX", {  -1, 0x86, 0x96, 0x8E,   -1,   -1,   -1,   -1,   -1}}, // zp,Y
    {"STY", {  -1, 0x84, 0x94, 0x8C,   -1,   -1,   -1,   -1,   -1}},
    {"STZ", {  -1, 0x64, 0x74, 0x9C, 0x9E,   -1,   -1,   -1,   -1}},
    {"CPX", {0xE0, 0xE4,   -1, 0xEC,   -1,   -1,   -1,   -1,   -1}},
    {"CPY", {0xC0, 0xC4,   -1, 0xCC,   -1,   -1,   -1,   -1,   -1}},
    {"BIT", {0x89, 0x24, 0x34, 0x2C, 0x3C,   -1,   -1,   -1,   -1}},
    {"ASL", {  -1, 0x06, 0x16, 0x0E, 0x1E,   -1,   -1,   -1,   -1}},
    {"ROL", {  -1, 0x26, 0x36, 0x2E, 0x3E,   -1,   -1,   -1,   -1}},
    {"LSR", {  -1, 0x46, 0x56, 0x4E, 0x5E,   -1,   -1,   -1,   -1}},
    {"ROR", {  -1, 0x66, 0x76, 0x6E, 0x7E,   -1,   -1,   -1,   -1}},
    {"DEC", {  -1, 0xC6, 0xD6, 0xCE, 0xDE,   -1,   -1,   -1,   -1}},
    {"INC", {  -1, 0xE6, 0xF6, 0xEE, 0xFE,   -1,   -1,   -1,   -1}},
    {"TSB", {  -1, 0x04,   -1, 0x0C,   -1,   -1,   -1,   -1,   -1}},
    {"TRB", {  -1, 0x14,   -1, 0x1C,   -1,   -1,   -1,   -1,   -1}},
};
// clang-format on

struct SingleForm {
    std::string mnemonic;
    int opcode;
    AddressingMode mode;
};

// Lists the defined opcodes that do not fit the map's columns, including the accumulator forms of
// the shifts and the JMP forms. Both table tests join this list with OpcodeMap and
// UndefinedOpcodes: 130 map entries, 82 here and 44 undefined make the 256 opcodes, so an opcode
// moved from one list to another must leave the first.
std::vector<SingleForm> SingleForms() {
    using enum AddressingMode;
    std::vector<SingleForm> forms{
        {"ASL", 0x0A, Implied},          {"ROL", 0x2A, Implied},          {"LSR", 0x4A, Implied},
        {"ROR", 0x6A, Implied},          {"INA", 0x1A, Implied},          {"DEA", 0x3A, Implied},
        {"TAX", 0xAA, Implied},          {"TAY", 0xA8, Implied},          {"TXA", 0x8A, Implied},
        {"TYA", 0x98, Implied},          {"TSX", 0xBA, Implied},          {"TXS", 0x9A, Implied},
        {"INX", 0xE8, Implied},          {"INY", 0xC8, Implied},          {"DEX", 0xCA, Implied},
        {"DEY", 0x88, Implied},          {"CLC", 0x18, Implied},          {"SEC", 0x38, Implied},
        {"CLI", 0x58, Implied},          {"SEI", 0x78, Implied},          {"CLD", 0xD8, Implied},
        {"SED", 0xF8, Implied},          {"CLV", 0xB8, Implied},          {"NOP", 0xEA, Implied},
        {"BPL", 0x10, Relative},         {"BMI", 0x30, Relative},         {"BVC", 0x50, Relative},
        {"BVS", 0x70, Relative},         {"BCC", 0x90, Relative},         {"BCS", 0xB0, Relative},
        {"BNE", 0xD0, Relative},         {"BEQ", 0xF0, Relative},         {"BRA", 0x80, Relative},
        {"JMP", 0x4C, Absolute},         {"JMP", 0x6C, AbsoluteIndirect}, {"JMP", 0x7C, AbsoluteXIndirect},
        {"BRK", 0x00, Implied},          {"JSR", 0x20, Absolute},         {"RTI", 0x40, Implied},
        {"RTS", 0x60, Implied},          {"PHP", 0x08, Implied},          {"PLP", 0x28, Implied},
        {"PHA", 0x48, Implied},          {"PLA", 0x68, Implied},          {"PHY", 0x5A, Implied},
        {"PLY", 0x7A, Implied},          {"PHX", 0xDA, Implied},          {"PLX", 0xFA, Implied},
        {"WAI", 0xCB, UndefinedOneByte}, {"STP", 0xDB, UndefinedOneByte}};
    // The bit number is both the last character of the mnemonic and the high-nibble step of the
    // opcode. For n = 3 this gives BBR3 0x3F, BBS3 0xBF, RMB3 0x37 and SMB3 0xB7; n = 7 ends at
    // 0xFF for BBS7, still inside the 256-entry tables.
    for (int n = 0; n < 8; ++n) {
        const std::string bit = std::to_string(n);
        forms.push_back({"BBR" + bit, 0x0F + 0x10 * n, ZeroPageRelative});
        forms.push_back({"BBS" + bit, 0x8F + 0x10 * n, ZeroPageRelative});
        forms.push_back({"RMB" + bit, 0x07 + 0x10 * n, ZeroPage});
        forms.push_back({"SMB" + bit, 0x87 + 0x10 * n, ZeroPage});
    }
    return forms;
}

// Undefined opcodes: length and cycles.
struct UndefinedGroup {
    std::vector<int> opcodes;
    // Bytes including the opcode. The first test also casts this number to an AddressingMode, so
    // it has to stay within 1 to 3.
    int length;
    int cycles;
};
// Grouped by equal length and cycles, since neither can be worked out from the other: two-byte
// forms cost 2, 3 or 4 cycles, and three-byte forms 4 or 8. The tests expect the mnemonic NOP for
// all of them.
const std::vector<UndefinedGroup> UndefinedOpcodes{
    {{0x03, 0x13, 0x23, 0x33, 0x43, 0x53, 0x63, 0x73, 0x83, 0x93, 0xA3, 0xB3, 0xC3, 0xD3, 0xE3,
      0xF3, 0x0B, 0x1B, 0x2B, 0x3B, 0x4B, 0x5B, 0x6B, 0x7B, 0x8B, 0x9B, 0xAB, 0xBB, 0xEB, 0xFB},
     1,
     1},
    {{0x02, 0x22, 0x42, 0x62, 0x82, 0xC2, 0xE2}, 2, 2},
    {{0x44}, 2, 3},
    {{0x54, 0xD4, 0xF4}, 2, 4},
    {{0x5C}, 3, 8},
    {{0xDC, 0xFC}, 3, 4},
};

TEST(OpcodeTable, MatchesTheOpcodeMapAndCoversEveryOpcodeOnce) {
    // Counts how often the three lists name each opcode. Checking the entries alone would not
    // notice an opcode that no list mentions.
    std::array<int, 256> seen{};
    // Shared by the three loops below, so that each listed opcode is counted and compared in one
    // step. The opcode must already be known to be 0 to 255, because it indexes the arrays
    // unchecked.
    const auto check = [&](int opcode, const std::string& mnemonic, AddressingMode mode) {
        ++seen[opcode];
        EXPECT_EQ(corvel::Mnemonic(static_cast<std::uint8_t>(opcode)), mnemonic) << Hex(opcode);
        EXPECT_EQ(OpcodeTable[opcode].mode, mode) << Hex(opcode);
    };
    for (const MapRow& row : OpcodeMap) {
        for (std::size_t column = 0; column < MapColumns.size(); ++column) {
            // Has to come before the opcode is used, as -1 would index outside both seen and
            // OpcodeTable.
            if (row.opcodes[column] < 0) continue;
            AddressingMode mode = MapColumns[column];
            const std::string name = row.mnemonic;
            // LDX and STX cannot index by the register they load or store, so 0xB6 and 0x96 use Y.
            // LDY and STY in the same column, 0xB4 and 0x94, keep X.
            if (column == 2 && (name == "LDX" || name == "STX")) mode = AddressingMode::ZeroPageY;
            if (column == 5 && name == "LDX") mode = AddressingMode::AbsoluteY;
            check(row.opcodes[column], name, mode);
        }
    }
    for (const SingleForm& form : SingleForms())
        check(form.opcode, form.mnemonic, form.mode);
    for (const UndefinedGroup& group : UndefinedOpcodes) {
        for (int opcode : group.opcodes) {
            const auto mode = static_cast<AddressingMode>(group.length); // modes 1-3 are these lengths
            check(opcode, "NOP", mode);
            EXPECT_EQ(corvel::InstructionLength(static_cast<std::uint8_t>(opcode)), group.length)
                << Hex(opcode);
            EXPECT_EQ(corvel::CycleTable[opcode], group.cycles) << Hex(opcode);
        }
    }
    // A count of 0 means an opcode is missing from the lists, and 2 means it is listed twice,
    // perhaps with conflicting expectations.
    for (int opcode = 0; opcode < 256; ++opcode)
        EXPECT_EQ(seen[opcode], 1) << Hex(opcode);
}

// The 65C02's timings written out anew by kind of instruction and addressing mode, with no
// page-crossing cycles: the cycle table must agree opcode by opcode. Map columns: imm, zp,
// zp-indexed, abs, abs,X, abs,Y, (zp,X), (zp),Y, (zp).
int MapFormCycles(const std::string& mnemonic, std::size_t column) {
    // Also serves the compare, arithmetic and BIT rows. The indexed entries are the costs without
    // a page crossing, such as 4 for LDA abs,X.
    constexpr std::array<int, 9> reads{2, 3, 4, 4, 4, 4, 6, 5, 5};
    // Indexed stores cost a fixed extra cycle where reads do not: STA abs,X is 5 against 4 for
    // LDA, and STA (zp),Y is 6 against 5. The 0 stands for the immediate form, which no store has.
    constexpr std::array<int, 9> stores{0, 3, 4, 4, 5, 5, 6, 6, 5};
    // The zeros are columns where all these rows hold -1, so the caller never asks for them. TSB
    // and TRB use only the zp and abs entries.
    constexpr std::array<int, 9> readModifyWrites{0, 5, 6, 6, 6, 0, 0, 0, 0}; // INC/DEC abs,X: 6
    for (const char* store : {"STA", "STX", "STY", "STZ"})
        if (mnemonic == store) return stores[column];
    for (const char* modify : {"ASL", "ROL", "LSR", "ROR", "DEC", "INC", "TSB", "TRB"})
        if (mnemonic == modify) return readModifyWrites[column];
    // Whatever is in neither name list counts as a read, so a new store or modify instruction must
    // be added to its list above or it will be given read timings.
    return reads[column];
}

// Goes from the particular to the general, and the first match wins. BRA has to be named because
// it is always taken and costs 3, while the conditional branches fall through to the untaken cost
// of 2.
int SingleFormCycles(const SingleForm& form) {
    const std::pair<const char*, int> named[] = {{"BRK", 7}, {"JSR", 6}, {"RTI", 6}, {"RTS", 6}, {"PHP", 3},
                                                 {"PLP", 4}, {"PHA", 3}, {"PLA", 4}, {"PHX", 3}, {"PLX", 4},
                                                 {"PHY", 3}, {"PLY", 4}, {"WAI", 3}, {"STP", 3}, {"BRA", 3}};
    for (const auto& [mnemonic, cycles] : named)
        if (form.mnemonic == mnemonic) return cycles;
    // One mnemonic covers three opcodes, so the mode decides: 0x4C costs 3, and the indirect forms
    // 0x6C and 0x7C cost 6.
    if (form.mnemonic == "JMP") return form.mode == AddressingMode::Absolute ? 3 : 6;
    // BBR, BBS, RMB, SMB
    if (form.mode == AddressingMode::ZeroPageRelative || form.mode == AddressingMode::ZeroPage) return 5;
    return 2; // accumulator, register, flag and branch instructions, NOP
}

TEST(OpcodeTable, CycleTableMatchesTheTimingsByKindAndMode) {
    // Filled from the same three lists as the first test. An opcode that none of them names would
    // keep 0 here and so fail against any real cycle count.
    std::array<int, 256> expected{};
    for (const MapRow& row : OpcodeMap) {
        for (std::size_t column = 0; column < MapColumns.size(); ++column) {
            if (row.opcodes[column] >= 0) expected[row.opcodes[column]] = MapFormCycles(row.mnemonic, column);
        }
    }
    for (const SingleForm& form : SingleForms())
        expected[form.opcode] = SingleFormCycles(form);
    for (const UndefinedGroup& group : UndefinedOpcodes) {
        for (int opcode : group.opcodes)
            expected[opcode] = group.cycles;
    }
    for (int opcode = 0; opcode < 256; ++opcode) {
        EXPECT_EQ(corvel::CycleTable[opcode], expected[opcode])
            << Hex(opcode) << " " << corvel::Mnemonic(static_cast<std::uint8_t>(opcode));
    }
}

TEST(OpcodeTable, ModeLengthsAndFormats) {
    struct Case {
        AddressingMode mode;
        int length;
        const char* format;
    };
    using enum AddressingMode;
    // The format takes the operand as text already made, except for immediate, which formats the
    // byte itself. ZeroPageRelative needs two operands, the zero-page address and the branch
    // target, and modes without an operand have an empty format.
    for (const Case c :
         {Case{Implied, 1, ""}, Case{UndefinedThreeBytes, 3, ""}, Case{Immediate, 2, "#$%02X"},
          Case{Absolute, 3, "%s"}, Case{ZeroPage, 2, "%s"}, Case{AbsoluteX, 3, "%s,X"},
          Case{ZeroPageY, 2, "%s,Y"}, Case{Relative, 2, "%s"}, Case{ZeroPageRelative, 3, "%s %s"},
          Case{ZeroPageXIndirect, 2, "(%s,X)"}, Case{AbsoluteXIndirect, 3, "(%s,X)"},
          Case{ZeroPageIndirectY, 2, "(%s),Y"}, Case{AbsoluteIndirect, 3, "(%s)"}}) {
        const auto& entry = corvel::ModeTable[static_cast<std::size_t>(c.mode)];
        EXPECT_EQ(entry.length, c.length) << static_cast<int>(c.mode);
        // Compares the characters; EXPECT_EQ on two C strings would compare their addresses.
        EXPECT_STREQ(entry.format, c.format) << static_cast<int>(c.mode);
    }
}

// Every opcode that does not jump: PC moves by the table length and the call costs the table's
// cycles. Branch offsets are 0, so a branch lands on the next instruction taken or not and costs
// one more when taken.
TEST(OpcodeTable, InterpreterMovesPcByTableLengthAndChargesTableCycles) {
    for (int opcode = 0; opcode < 256; ++opcode) {
        const std::string name(corvel::Mnemonic(static_cast<std::uint8_t>(opcode)));
        // These load PC from somewhere else or wait or stop, so the table length does not tell
        // where PC ends up.
        if (name == "JMP" || name == "JSR" || name == "RTS" || name == "RTI" || name == "BRK" ||
            name == "WAI" || name == "STP")
            continue;
        // A new machine for each opcode keeps registers, flags and memory written by one
        // instruction from reaching the next.
        auto machine = std::make_unique<Machine>();
        machine->memory[0x0200] = static_cast<std::uint8_t>(opcode);
        machine->memory[0x0201] = 0x10; // zero page 0x10, absolute 0x0010, offset 0x10 ...
        machine->memory[0x0202] = 0x00; // ... or, for BBR and BBS, an offset of 0
        // For these branches the first operand byte is the offset itself. Left at 0x10, a taken
        // branch would end at 0x0202 + 0x10 = 0x0212 and fail the length check.
        if (OpcodeTable[opcode].mode == AddressingMode::Relative) machine->memory[0x0201] = 0x00;
        machine->state.PC = 0x0200;
        // With N, V, Z and C clear, BPL, BVC, BCC and BNE are taken while BMI, BVS, BCS and BEQ
        // are not, so both outcomes of a branch are run.
        machine->state.P = flag::R | flag::I;
        const std::uint32_t cycles = machine->ExecuteInstruction();
        EXPECT_EQ(machine->state.PC, 0x0200 + corvel::InstructionLength(static_cast<std::uint8_t>(opcode)))
            << Hex(opcode) << " " << name;
        const std::uint32_t table = corvel::CycleTable[opcode];
        // BRA is held to the exact figure because its table entry of 3 already includes being
        // taken. BBR and BBS branch on a bit of memory and belong with the conditional ones.
        const bool conditional = OpcodeTable[opcode].mode == AddressingMode::ZeroPageRelative ||
                                 (OpcodeTable[opcode].mode == AddressingMode::Relative && name != "BRA");
        if (conditional) {
            // Accepts either outcome without working out which applies: 2 or 3 for BNE, 5 or 6 for
            // BBR0. No page-crossing cycle can arise, as the target is the next instruction in the
            // same page.
            EXPECT_TRUE(cycles == table || cycles == table + 1) << Hex(opcode) << " " << name;
        } else {
            EXPECT_EQ(cycles, table) << Hex(opcode) << " " << name;
        }
    }
}

// Undefined opcodes touch nothing: operands that name the device page call no handler, and no
// register, flag or byte of memory changes.
TEST(OpcodeTable, UndefinedOpcodesReadNothingAndChangeNothing) {
    int handlerCalls = 0;
    // The lambda captures nothing and reaches the counter through the pointer given when it is
    // claimed, so one count is shared by all the machines of this test.
    const corvel::IoHandler counting = [](void* calls, std::uint8_t, std::uint8_t) -> std::uint8_t {
        ++*static_cast<int*>(calls);
        return 0;
    };
    for (const UndefinedGroup& group : UndefinedOpcodes) {
        for (int opcode : group.opcodes) {
            auto machine = std::make_unique<Machine>();
            // Claims the whole device page for reads and writes, so an access at any offset is
            // counted. The loop variable is an int because an 8-bit one would wrap before reaching
            // 256 and never end.
            for (int offset = 0; offset < 256; ++offset)
                machine->ClaimBoth(static_cast<std::uint8_t>(offset), counting, &handlerCalls);
            // Bytes 0x10 and 0x11 form the pointer 0xA0A0. With the operand bytes below, an opcode
            // wrongly run as (zp) would reach the device page through it, and one run as absolute
            // would reach 0xA010.
            machine->memory[0x0010] = 0xA0; // a zero-page pointer into the device page
            machine->memory[0x0011] = 0xA0;
            machine->memory[0x0200] = static_cast<std::uint8_t>(opcode);
            machine->memory[0x0201] = 0x10;
            machine->memory[0x0202] = 0xA0;
            // Values are in the field order of the state. The registers all differ, so a transfer
            // between them would show, and P has N, V, Z and C set, so clearing one of these would
            // show too.
            machine->state = {0x11, 0x22, 0x33, 0xE7, 0x0200, 0x01F0, 1, 1, 0, 0};
            // Must be a copy, taken after the program bytes are written; a reference would compare
            // memory with itself.
            const auto memoryBefore = machine->memory;
            EXPECT_EQ(machine->ExecuteInstruction(), static_cast<std::uint32_t>(group.cycles)) << Hex(opcode);
            EXPECT_EQ(machine->state.PC, 0x0200 + group.length) << Hex(opcode);
            EXPECT_EQ(machine->state.A, 0x11);
            EXPECT_EQ(machine->state.X, 0x22);
            EXPECT_EQ(machine->state.Y, 0x33);
            EXPECT_EQ(machine->state.P, 0xE7) << Hex(opcode);
            EXPECT_EQ(machine->state.S, 0x01F0);
            EXPECT_TRUE(machine->memory == memoryBefore) << Hex(opcode);
        }
    }
    // Checked once at the end, since the counter adds up over every opcode; a failure here does
    // not say which one made the access.
    EXPECT_EQ(handlerCalls, 0);
}

} // namespace
