// The 65C02 instruction vocabulary: the mnemonic and addressing mode of each of the 256 opcodes,
// the operand format and length of each mode, and the base cycle count of each opcode. The CPU,
// the disassembler and the tests all read these one tables, so they cannot disagree.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace corvel {

// How an instruction takes its operand. The numbers are fixed: the disassembler and the debugger
// exchange them, and ModeTable is indexed by them.
enum class AddressingMode : std::uint8_t {
    Implied = 0,             // no operand; also the accumulator forms (ASL A is "ASL")
    UndefinedOneByte = 1,    // undefined opcodes of one byte, WAI and STP
    UndefinedTwoBytes = 2,   // undefined opcodes of two bytes
    UndefinedThreeBytes = 3, // undefined opcodes of three bytes
    Immediate = 4,           // #nn
    Absolute = 5,            // nnnn
    ZeroPage = 6,            // nn
    AbsoluteX = 7,           // nnnn,X
    AbsoluteY = 8,           // nnnn,Y
    ZeroPageX = 9,           // nn,X
    ZeroPageY = 10,          // nn,Y (LDX, STX)
    Relative = 11,           // branch offset
    ZeroPageRelative = 12,   // nn and a branch offset (BBR, BBS)
    ZeroPageXIndirect = 13,  // (nn,X)
    AbsoluteXIndirect = 14,  // (nnnn,X), JMP only
    ZeroPageIndirectY = 15,  // (nn),Y
    ZeroPageIndirect = 16,   // (nn)
    AbsoluteIndirect = 17,   // (nnnn), JMP only
};

inline constexpr std::size_t AddressingModeCount = 18;

// One opcode: its mnemonic of up to four letters (a NUL-terminated literal) and its mode.
struct OpcodeEntry {
    const char* mnemonic;
    AddressingMode mode;
};

// One addressing mode: its operand format, in which "%s" stands for the operand text ("#$%02X"
// takes the immediate byte itself; empty for modes without an operand), and the instruction length
// in bytes including the opcode.
struct ModeEntry {
    const char* format;
    std::uint8_t length;
};

// ModeTable, indexed by AddressingMode.
inline constexpr std::array<ModeEntry, AddressingModeCount> ModeTable{{
    {"", 1},       // Implied
    {"", 1},       // UndefinedOneByte
    {"", 2},       // UndefinedTwoBytes
    {"", 3},       // UndefinedThreeBytes
    {"#$%02X", 2}, // Immediate
    {"%s", 3},     // Absolute
    {"%s", 2},     // ZeroPage
    {"%s,X", 3},   // AbsoluteX
    {"%s,Y", 3},   // AbsoluteY
    {"%s,X", 2},   // ZeroPageX
    {"%s,Y", 2},   // ZeroPageY
    {"%s", 2},     // Relative
    {"%s %s", 3},  // ZeroPageRelative
    {"(%s,X)", 2}, // ZeroPageXIndirect
    {"(%s,X)", 3}, // AbsoluteXIndirect
    {"(%s),Y", 2}, // ZeroPageIndirectY
    {"(%s)", 2},   // ZeroPageIndirect
    {"(%s)", 3},   // AbsoluteIndirect
}};

// OpcodeTable, indexed by the opcode byte. Accumulator INC and DEC are named INA and DEA; every
// undefined opcode is a NOP whose mode gives its length.
// clang-format off
inline constexpr std::array<OpcodeEntry, 256> OpcodeTable = [] {
    using enum AddressingMode;
    return std::array<OpcodeEntry, 256>{{
        {"BRK", Implied}, {"ORA", ZeroPageXIndirect}, {"NOP", UndefinedTwoBytes}, {"NOP", UndefinedOneByte},  // 0x00
        {"TSB", ZeroPage}, {"ORA", ZeroPage}, {"ASL", ZeroPage}, {"RMB0", ZeroPage},  // 0x04
        {"PHP", Implied}, {"ORA", Immediate}, {"ASL", Implied}, {"NOP", UndefinedOneByte},  // 0x08
        {"TSB", Absolute}, {"ORA", Absolute}, {"ASL", Absolute}, {"BBR0", ZeroPageRelative},  // 0x0C
        {"BPL", Relative}, {"ORA", ZeroPageIndirectY}, {"ORA", ZeroPageIndirect}, {"NOP", UndefinedOneByte},  // 0x10
        {"TRB", ZeroPage}, {"ORA", ZeroPageX}, {"ASL", ZeroPageX}, {"RMB1", ZeroPage},  // 0x14
        {"CLC", Implied}, {"ORA", AbsoluteY}, {"INA", Implied}, {"NOP", UndefinedOneByte},  // 0x18
        {"TRB", Absolute}, {"ORA", AbsoluteX}, {"ASL", AbsoluteX}, {"BBR1", ZeroPageRelative},  // 0x1C
        {"JSR", Absolute}, {"AND", ZeroPageXIndirect}, {"NOP", UndefinedTwoBytes}, {"NOP", UndefinedOneByte},  // 0x20
        {"BIT", ZeroPage}, {"AND", ZeroPage}, {"ROL", ZeroPage}, {"RMB2", ZeroPage},  // 0x24
        {"PLP", Implied}, {"AND", Immediate}, {"ROL", Implied}, {"NOP", UndefinedOneByte},  // 0x28
        {"BIT", Absolute}, {"AND", Absolute}, {"ROL", Absolute}, {"BBR2", ZeroPageRelative},  // 0x2C
        {"BMI", Relative}, {"AND", ZeroPageIndirectY}, {"AND", ZeroPageIndirect}, {"NOP", UndefinedOneByte},  // 0x30
        {"BIT", ZeroPageX}, {"AND", ZeroPageX}, {"ROL", ZeroPageX}, {"RMB3", ZeroPage},  // 0x34
        {"SEC", Implied}, {"AND", AbsoluteY}, {"DEA", Implied}, {"NOP", UndefinedOneByte},  // 0x38
        {"BIT", AbsoluteX}, {"AND", AbsoluteX}, {"ROL", AbsoluteX}, {"BBR3", ZeroPageRelative},  // 0x3C
        {"RTI", Implied}, {"EOR", ZeroPageXIndirect}, {"NOP", UndefinedTwoBytes}, {"NOP", UndefinedOneByte},  // 0x40
        {"NOP", UndefinedTwoBytes}, {"EOR", ZeroPage}, {"LSR", ZeroPage}, {"RMB4", ZeroPage},  // 0x44
        {"PHA", Implied}, {"EOR", Immediate}, {"LSR", Implied}, {"NOP", UndefinedOneByte},  // 0x48
        {"JMP", Absolute}, {"EOR", Absolute}, {"LSR", Absolute}, {"BBR4", ZeroPageRelative},  // 0x4C
        {"BVC", Relative}, {"EOR", ZeroPageIndirectY}, {"EOR", ZeroPageIndirect}, {"NOP", UndefinedOneByte},  // 0x50
        {"NOP", UndefinedTwoBytes}, {"EOR", ZeroPageX}, {"LSR", ZeroPageX}, {"RMB5", ZeroPage},  // 0x54
        {"CLI", Implied}, {"EOR", AbsoluteY}, {"PHY", Implied}, {"NOP", UndefinedOneByte},  // 0x58
        {"NOP", UndefinedThreeBytes}, {"EOR", AbsoluteX}, {"LSR", AbsoluteX}, {"BBR5", ZeroPageRelative},  // 0x5C
        {"RTS", Implied}, {"ADC", ZeroPageXIndirect}, {"NOP", UndefinedTwoBytes}, {"NOP", UndefinedOneByte},  // 0x60
        {"STZ", ZeroPage}, {"ADC", ZeroPage}, {"ROR", ZeroPage}, {"RMB6", ZeroPage},  // 0x64
        {"PLA", Implied}, {"ADC", Immediate}, {"ROR", Implied}, {"NOP", UndefinedOneByte},  // 0x68
        {"JMP", AbsoluteIndirect}, {"ADC", Absolute}, {"ROR", Absolute}, {"BBR6", ZeroPageRelative},  // 0x6C
        {"BVS", Relative}, {"ADC", ZeroPageIndirectY}, {"ADC", ZeroPageIndirect}, {"NOP", UndefinedOneByte},  // 0x70
        {"STZ", ZeroPageX}, {"ADC", ZeroPageX}, {"ROR", ZeroPageX}, {"RMB7", ZeroPage},  // 0x74
        {"SEI", Implied}, {"ADC", AbsoluteY}, {"PLY", Implied}, {"NOP", UndefinedOneByte},  // 0x78
        {"JMP", AbsoluteXIndirect}, {"ADC", AbsoluteX}, {"ROR", AbsoluteX}, {"BBR7", ZeroPageRelative},  // 0x7C
        {"BRA", Relative}, {"STA", ZeroPageXIndirect}, {"NOP", UndefinedTwoBytes}, {"NOP", UndefinedOneByte},  // 0x80
        {"STY", ZeroPage}, {"STA", ZeroPage}, {"STX", ZeroPage}, {"SMB0", ZeroPage},  // 0x84
        {"DEY", Implied}, {"BIT", Immediate}, {"TXA", Implied}, {"NOP", UndefinedOneByte},  // 0x88
        {"STY", Absolute}, {"STA", Absolute}, {"STX", Absolute}, {"BBS0", ZeroPageRelative},  // 0x8C
        {"BCC", Relative}, {"STA", ZeroPageIndirectY}, {"STA", ZeroPageIndirect}, {"NOP", UndefinedOneByte},  // 0x90
        {"STY", ZeroPageX}, {"STA", ZeroPageX}, {"STX", ZeroPageY}, {"SMB1", ZeroPage},  // 0x94
        {"TYA", Implied}, {"STA", AbsoluteY}, {"TXS", Implied}, {"NOP", UndefinedOneByte},  // 0x98
        {"STZ", Absolute}, {"STA", AbsoluteX}, {"STZ", AbsoluteX}, {"BBS1", ZeroPageRelative},  // 0x9C
        {"LDY", Immediate}, {"LDA", ZeroPageXIndirect}, {"LDX", Immediate}, {"NOP", UndefinedOneByte},  // 0xA0
        {"LDY", ZeroPage}, {"LDA", ZeroPage}, {"LDX", ZeroPage}, {"SMB2", ZeroPage},  // 0xA4
        {"TAY", Implied}, {"LDA", Immediate}, {"TAX", Implied}, {"NOP", UndefinedOneByte},  // 0xA8
        {"LDY", Absolute}, {"LDA", Absolute}, {"LDX", Absolute}, {"BBS2", ZeroPageRelative},  // 0xAC
        {"BCS", Relative}, {"LDA", ZeroPageIndirectY}, {"LDA", ZeroPageIndirect}, {"NOP", UndefinedOneByte},  // 0xB0
        {"LDY", ZeroPageX}, {"LDA", ZeroPageX}, {"LDX", ZeroPageY}, {"SMB3", ZeroPage},  // 0xB4
        {"CLV", Implied}, {"LDA", AbsoluteY}, {"TSX", Implied}, {"NOP", UndefinedOneByte},  // 0xB8
        {"LDY", AbsoluteX}, {"LDA", AbsoluteX}, {"LDX", AbsoluteY}, {"BBS3", ZeroPageRelative},  // 0xBC
        {"CPY", Immediate}, {"CMP", ZeroPageXIndirect}, {"NOP", UndefinedTwoBytes}, {"NOP", UndefinedOneByte},  // 0xC0
        {"CPY", ZeroPage}, {"CMP", ZeroPage}, {"DEC", ZeroPage}, {"SMB4", ZeroPage},  // 0xC4
        {"INY", Implied}, {"CMP", Immediate}, {"DEX", Implied}, {"WAI", UndefinedOneByte},  // 0xC8
        {"CPY", Absolute}, {"CMP", Absolute}, {"DEC", Absolute}, {"BBS4", ZeroPageRelative},  // 0xCC
        {"BNE", Relative}, {"CMP", ZeroPageIndirectY}, {"CMP", ZeroPageIndirect}, {"NOP", UndefinedOneByte},  // 0xD0
        {"NOP", UndefinedTwoBytes}, {"CMP", ZeroPageX}, {"DEC", ZeroPageX}, {"SMB5", ZeroPage},  // 0xD4
        {"CLD", Implied}, {"CMP", AbsoluteY}, {"PHX", Implied}, {"STP", UndefinedOneByte},  // 0xD8
        {"NOP", UndefinedThreeBytes}, {"CMP", AbsoluteX}, {"DEC", AbsoluteX}, {"BBS5", ZeroPageRelative},  // 0xDC
        {"CPX", Immediate}, {"SBC", ZeroPageXIndirect}, {"NOP", UndefinedTwoBytes}, {"NOP", UndefinedOneByte},  // 0xE0
        {"CPX", ZeroPage}, {"SBC", ZeroPage}, {"INC", ZeroPage}, {"SMB6", ZeroPage},  // 0xE4
        {"INX", Implied}, {"SBC", Immediate}, {"NOP", Implied}, {"NOP", UndefinedOneByte},  // 0xE8
        {"CPX", Absolute}, {"SBC", Absolute}, {"INC", Absolute}, {"BBS6", ZeroPageRelative},  // 0xEC
        {"BEQ", Relative}, {"SBC", ZeroPageIndirectY}, {"SBC", ZeroPageIndirect}, {"NOP", UndefinedOneByte},  // 0xF0
        {"NOP", UndefinedTwoBytes}, {"SBC", ZeroPageX}, {"INC", ZeroPageX}, {"SMB7", ZeroPage},  // 0xF4
        {"SED", Implied}, {"SBC", AbsoluteY}, {"PLX", Implied}, {"NOP", UndefinedOneByte},  // 0xF8
        {"NOP", UndefinedThreeBytes}, {"SBC", AbsoluteX}, {"INC", AbsoluteX}, {"BBS7", ZeroPageRelative},  // 0xFC
    }};
}();

// CycleTable: the base cycle count of each opcode. A taken conditional branch (BBR and BBS
// included) adds 1, ADC and SBC in decimal mode add 1, an interrupt entry adds 7; nothing else
// changes the count: there is no page-crossing cycle anywhere.
inline constexpr std::array<std::uint8_t, 256> CycleTable{{
//  x0 x1 x2 x3 x4 x5 x6 x7 x8 x9 xA xB xC xD xE xF
    7, 6, 2, 1, 5, 3, 5, 5, 3, 2, 2, 1, 6, 4, 6, 5,  // 0x
    2, 5, 5, 1, 5, 4, 6, 5, 2, 4, 2, 1, 6, 4, 6, 5,  // 1x
    6, 6, 2, 1, 3, 3, 5, 5, 4, 2, 2, 1, 4, 4, 6, 5,  // 2x
    2, 5, 5, 1, 4, 4, 6, 5, 2, 4, 2, 1, 4, 4, 6, 5,  // 3x
    6, 6, 2, 1, 3, 3, 5, 5, 3, 2, 2, 1, 3, 4, 6, 5,  // 4x
    2, 5, 5, 1, 4, 4, 6, 5, 2, 4, 3, 1, 8, 4, 6, 5,  // 5x
    6, 6, 2, 1, 3, 3, 5, 5, 4, 2, 2, 1, 6, 4, 6, 5,  // 6x
    2, 5, 5, 1, 4, 4, 6, 5, 2, 4, 4, 1, 6, 4, 6, 5,  // 7x
    3, 6, 2, 1, 3, 3, 3, 5, 2, 2, 2, 1, 4, 4, 4, 5,  // 8x
    2, 6, 5, 1, 4, 4, 4, 5, 2, 5, 2, 1, 4, 5, 5, 5,  // 9x
    2, 6, 2, 1, 3, 3, 3, 5, 2, 2, 2, 1, 4, 4, 4, 5,  // Ax
    2, 5, 5, 1, 4, 4, 4, 5, 2, 4, 2, 1, 4, 4, 4, 5,  // Bx
    2, 6, 2, 1, 3, 3, 5, 5, 2, 2, 2, 3, 4, 4, 6, 5,  // Cx
    2, 5, 5, 1, 4, 4, 6, 5, 2, 4, 3, 3, 4, 4, 6, 5,  // Dx
    2, 6, 2, 1, 3, 3, 5, 5, 2, 2, 2, 1, 4, 4, 6, 5,  // Ex
    2, 5, 5, 1, 4, 4, 6, 5, 2, 4, 4, 1, 4, 4, 6, 5,  // Fx
}};
// clang-format on

// The instruction length in bytes, opcode included, of `opcode`.
constexpr std::uint8_t InstructionLength(std::uint8_t opcode) {
    return ModeTable[static_cast<std::size_t>(OpcodeTable[opcode].mode)].length;
}

// The operand format of `opcode`'s mode.
constexpr const char* OperandFormat(std::uint8_t opcode) {
    return ModeTable[static_cast<std::size_t>(OpcodeTable[opcode].mode)].format;
}

// The mnemonic of `opcode` as a view.
constexpr std::string_view Mnemonic(std::uint8_t opcode) {
    return OpcodeTable[opcode].mnemonic;
}

} // namespace corvel
