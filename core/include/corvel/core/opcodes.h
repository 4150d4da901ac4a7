// The 65C02 instruction vocabulary: the operation and addressing mode of each of the 256 opcodes
// (the mnemonic is the operation's name), the operand format and length of each mode, and the base
// cycle count of each opcode. The CPU, the disassembler and the tests all read these one tables,
// so they cannot disagree.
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

// What an instruction does, one for each mnemonic. The CPU gives each operation its behaviour in
// one place and applies it through the opcode's addressing mode. The bit instructions are eight
// operations each, in the order of their bit numbers (RMB0 to RMB7, ...).
// clang-format off
enum class Operation : std::uint8_t {
    Adc, And, Asl, Bbr0, Bbr1, Bbr2, Bbr3, Bbr4, Bbr5, Bbr6, Bbr7, Bbs0, Bbs1, Bbs2, Bbs3, Bbs4, Bbs5,
    Bbs6, Bbs7, Bcc, Bcs, Beq, Bit, Bmi, Bne, Bpl, Bra, Brk, Bvc, Bvs, Clc, Cld, Cli, Clv, Cmp, Cpx,
    Cpy, Dea, Dec, Dex, Dey, Eor, Ina, Inc, Inx, Iny, Jmp, Jsr, Lda, Ldx, Ldy, Lsr, Nop, Ora, Pha,
    Php, Phx, Phy, Pla, Plp, Plx, Ply, Rmb0, Rmb1, Rmb2, Rmb3, Rmb4, Rmb5, Rmb6, Rmb7, Rol, Ror,
    Rti, Rts, Sbc, Sec, Sed, Sei, Smb0, Smb1, Smb2, Smb3, Smb4, Smb5, Smb6, Smb7, Sta, Stp, Stx,
    Sty, Stz, Tax, Tay, Trb, Tsb, Tsx, Txa, Txs, Tya, Wai,
};
// clang-format on

inline constexpr std::size_t OperationCount = static_cast<std::size_t>(Operation::Wai) + 1;

// An operation and its mnemonic of up to four letters, as listings show it.
struct OperationName {
    Operation operation;
    const char* mnemonic;
};

// OperationNames, indexed by Operation. Accumulator INC and DEC are named INA and DEA.
// clang-format off
inline constexpr std::array<OperationName, OperationCount> OperationNames = [] {
    using enum Operation;
    return std::array<OperationName, OperationCount>{{
        {Adc, "ADC"}, {And, "AND"}, {Asl, "ASL"}, {Bbr0, "BBR0"}, {Bbr1, "BBR1"}, {Bbr2, "BBR2"},
        {Bbr3, "BBR3"}, {Bbr4, "BBR4"}, {Bbr5, "BBR5"}, {Bbr6, "BBR6"}, {Bbr7, "BBR7"}, {Bbs0, "BBS0"},
        {Bbs1, "BBS1"}, {Bbs2, "BBS2"}, {Bbs3, "BBS3"}, {Bbs4, "BBS4"}, {Bbs5, "BBS5"}, {Bbs6, "BBS6"},
        {Bbs7, "BBS7"}, {Bcc, "BCC"}, {Bcs, "BCS"}, {Beq, "BEQ"}, {Bit, "BIT"}, {Bmi, "BMI"},
        {Bne, "BNE"}, {Bpl, "BPL"}, {Bra, "BRA"}, {Brk, "BRK"}, {Bvc, "BVC"}, {Bvs, "BVS"},
        {Clc, "CLC"}, {Cld, "CLD"}, {Cli, "CLI"}, {Clv, "CLV"}, {Cmp, "CMP"}, {Cpx, "CPX"},
        {Cpy, "CPY"}, {Dea, "DEA"}, {Dec, "DEC"}, {Dex, "DEX"}, {Dey, "DEY"}, {Eor, "EOR"},
        {Ina, "INA"}, {Inc, "INC"}, {Inx, "INX"}, {Iny, "INY"}, {Jmp, "JMP"}, {Jsr, "JSR"},
        {Lda, "LDA"}, {Ldx, "LDX"}, {Ldy, "LDY"}, {Lsr, "LSR"}, {Nop, "NOP"}, {Ora, "ORA"},
        {Pha, "PHA"}, {Php, "PHP"}, {Phx, "PHX"}, {Phy, "PHY"}, {Pla, "PLA"}, {Plp, "PLP"},
        {Plx, "PLX"}, {Ply, "PLY"}, {Rmb0, "RMB0"}, {Rmb1, "RMB1"}, {Rmb2, "RMB2"}, {Rmb3, "RMB3"},
        {Rmb4, "RMB4"}, {Rmb5, "RMB5"}, {Rmb6, "RMB6"}, {Rmb7, "RMB7"}, {Rol, "ROL"}, {Ror, "ROR"},
        {Rti, "RTI"}, {Rts, "RTS"}, {Sbc, "SBC"}, {Sec, "SEC"}, {Sed, "SED"}, {Sei, "SEI"},
        {Smb0, "SMB0"}, {Smb1, "SMB1"}, {Smb2, "SMB2"}, {Smb3, "SMB3"}, {Smb4, "SMB4"}, {Smb5, "SMB5"},
        {Smb6, "SMB6"}, {Smb7, "SMB7"}, {Sta, "STA"}, {Stp, "STP"}, {Stx, "STX"}, {Sty, "STY"},
        {Stz, "STZ"}, {Tax, "TAX"}, {Tay, "TAY"}, {Trb, "TRB"}, {Tsb, "TSB"}, {Tsx, "TSX"},
        {Txa, "TXA"}, {Txs, "TXS"}, {Tya, "TYA"}, {Wai, "WAI"},
    }};
}();
// clang-format on

static_assert(
    [] {
        for (std::size_t index = 0; index < OperationCount; ++index)
            if (OperationNames[index].operation != static_cast<Operation>(index)) return false;
        return true;
    }(),
    "OperationNames lists the operations in their order");

// One opcode: what it does and how it takes its operand, as its row of OpcodeTable names them,
// and the mnemonic that follows from the operation.
struct OpcodeEntry {
    constexpr OpcodeEntry(Operation rowOperation, AddressingMode rowMode)
        : operation(rowOperation), mode(rowMode),
          mnemonic(OperationNames[static_cast<std::size_t>(rowOperation)].mnemonic) {}

    Operation operation;
    AddressingMode mode;
    const char* mnemonic; // a NUL-terminated literal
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

// OpcodeTable, indexed by the opcode byte: each row is an operation applied through an addressing
// mode. The accumulator forms of the shifts and rotates have the implied mode; every undefined
// opcode is a NOP whose mode gives its length.
// clang-format off
inline constexpr std::array<OpcodeEntry, 256> OpcodeTable = [] {
    using enum Operation;
    using enum AddressingMode;
    return std::array<OpcodeEntry, 256>{{
        {Brk, Implied}, {Ora, ZeroPageXIndirect}, {Nop, UndefinedTwoBytes}, {Nop, UndefinedOneByte},  // 0x00
        {Tsb, ZeroPage}, {Ora, ZeroPage}, {Asl, ZeroPage}, {Rmb0, ZeroPage},  // 0x04
        {Php, Implied}, {Ora, Immediate}, {Asl, Implied}, {Nop, UndefinedOneByte},  // 0x08
        {Tsb, Absolute}, {Ora, Absolute}, {Asl, Absolute}, {Bbr0, ZeroPageRelative},  // 0x0C
        {Bpl, Relative}, {Ora, ZeroPageIndirectY}, {Ora, ZeroPageIndirect}, {Nop, UndefinedOneByte},  // 0x10
        {Trb, ZeroPage}, {Ora, ZeroPageX}, {Asl, ZeroPageX}, {Rmb1, ZeroPage},  // 0x14
        {Clc, Implied}, {Ora, AbsoluteY}, {Ina, Implied}, {Nop, UndefinedOneByte},  // 0x18
        {Trb, Absolute}, {Ora, AbsoluteX}, {Asl, AbsoluteX}, {Bbr1, ZeroPageRelative},  // 0x1C
        {Jsr, Absolute}, {And, ZeroPageXIndirect}, {Nop, UndefinedTwoBytes}, {Nop, UndefinedOneByte},  // 0x20
        {Bit, ZeroPage}, {And, ZeroPage}, {Rol, ZeroPage}, {Rmb2, ZeroPage},  // 0x24
        {Plp, Implied}, {And, Immediate}, {Rol, Implied}, {Nop, UndefinedOneByte},  // 0x28
        {Bit, Absolute}, {And, Absolute}, {Rol, Absolute}, {Bbr2, ZeroPageRelative},  // 0x2C
        {Bmi, Relative}, {And, ZeroPageIndirectY}, {And, ZeroPageIndirect}, {Nop, UndefinedOneByte},  // 0x30
        {Bit, ZeroPageX}, {And, ZeroPageX}, {Rol, ZeroPageX}, {Rmb3, ZeroPage},  // 0x34
        {Sec, Implied}, {And, AbsoluteY}, {Dea, Implied}, {Nop, UndefinedOneByte},  // 0x38
        {Bit, AbsoluteX}, {And, AbsoluteX}, {Rol, AbsoluteX}, {Bbr3, ZeroPageRelative},  // 0x3C
        {Rti, Implied}, {Eor, ZeroPageXIndirect}, {Nop, UndefinedTwoBytes}, {Nop, UndefinedOneByte},  // 0x40
        {Nop, UndefinedTwoBytes}, {Eor, ZeroPage}, {Lsr, ZeroPage}, {Rmb4, ZeroPage},  // 0x44
        {Pha, Implied}, {Eor, Immediate}, {Lsr, Implied}, {Nop, UndefinedOneByte},  // 0x48
        {Jmp, Absolute}, {Eor, Absolute}, {Lsr, Absolute}, {Bbr4, ZeroPageRelative},  // 0x4C
        {Bvc, Relative}, {Eor, ZeroPageIndirectY}, {Eor, ZeroPageIndirect}, {Nop, UndefinedOneByte},  // 0x50
        {Nop, UndefinedTwoBytes}, {Eor, ZeroPageX}, {Lsr, ZeroPageX}, {Rmb5, ZeroPage},  // 0x54
        {Cli, Implied}, {Eor, AbsoluteY}, {Phy, Implied}, {Nop, UndefinedOneByte},  // 0x58
        {Nop, UndefinedThreeBytes}, {Eor, AbsoluteX}, {Lsr, AbsoluteX}, {Bbr5, ZeroPageRelative},  // 0x5C
        {Rts, Implied}, {Adc, ZeroPageXIndirect}, {Nop, UndefinedTwoBytes}, {Nop, UndefinedOneByte},  // 0x60
        {Stz, ZeroPage}, {Adc, ZeroPage}, {Ror, ZeroPage}, {Rmb6, ZeroPage},  // 0x64
        {Pla, Implied}, {Adc, Immediate}, {Ror, Implied}, {Nop, UndefinedOneByte},  // 0x68
        {Jmp, AbsoluteIndirect}, {Adc, Absolute}, {Ror, Absolute}, {Bbr6, ZeroPageRelative},  // 0x6C
        {Bvs, Relative}, {Adc, ZeroPageIndirectY}, {Adc, ZeroPageIndirect}, {Nop, UndefinedOneByte},  // 0x70
        {Stz, ZeroPageX}, {Adc, ZeroPageX}, {Ror, ZeroPageX}, {Rmb7, ZeroPage},  // 0x74
        {Sei, Implied}, {Adc, AbsoluteY}, {Ply, Implied}, {Nop, UndefinedOneByte},  // 0x78
        {Jmp, AbsoluteXIndirect}, {Adc, AbsoluteX}, {Ror, AbsoluteX}, {Bbr7, ZeroPageRelative},  // 0x7C
        {Bra, Relative}, {Sta, ZeroPageXIndirect}, {Nop, UndefinedTwoBytes}, {Nop, UndefinedOneByte},  // 0x80
        {Sty, ZeroPage}, {Sta, ZeroPage}, {Stx, ZeroPage}, {Smb0, ZeroPage},  // 0x84
        {Dey, Implied}, {Bit, Immediate}, {Txa, Implied}, {Nop, UndefinedOneByte},  // 0x88
        {Sty, Absolute}, {Sta, Absolute}, {Stx, Absolute}, {Bbs0, ZeroPageRelative},  // 0x8C
        {Bcc, Relative}, {Sta, ZeroPageIndirectY}, {Sta, ZeroPageIndirect}, {Nop, UndefinedOneByte},  // 0x90
        {Sty, ZeroPageX}, {Sta, ZeroPageX}, {Stx, ZeroPageY}, {Smb1, ZeroPage},  // 0x94
        {Tya, Implied}, {Sta, AbsoluteY}, {Txs, Implied}, {Nop, UndefinedOneByte},  // 0x98
        {Stz, Absolute}, {Sta, AbsoluteX}, {Stz, AbsoluteX}, {Bbs1, ZeroPageRelative},  // 0x9C
        {Ldy, Immediate}, {Lda, ZeroPageXIndirect}, {Ldx, Immediate}, {Nop, UndefinedOneByte},  // 0xA0
        {Ldy, ZeroPage}, {Lda, ZeroPage}, {Ldx, ZeroPage}, {Smb2, ZeroPage},  // 0xA4
        {Tay, Implied}, {Lda, Immediate}, {Tax, Implied}, {Nop, UndefinedOneByte},  // 0xA8
        {Ldy, Absolute}, {Lda, Absolute}, {Ldx, Absolute}, {Bbs2, ZeroPageRelative},  // 0xAC
        {Bcs, Relative}, {Lda, ZeroPageIndirectY}, {Lda, ZeroPageIndirect}, {Nop, UndefinedOneByte},  // 0xB0
        {Ldy, ZeroPageX}, {Lda, ZeroPageX}, {Ldx, ZeroPageY}, {Smb3, ZeroPage},  // 0xB4
        {Clv, Implied}, {Lda, AbsoluteY}, {Tsx, Implied}, {Nop, UndefinedOneByte},  // 0xB8
        {Ldy, AbsoluteX}, {Lda, AbsoluteX}, {Ldx, AbsoluteY}, {Bbs3, ZeroPageRelative},  // 0xBC
        {Cpy, Immediate}, {Cmp, ZeroPageXIndirect}, {Nop, UndefinedTwoBytes}, {Nop, UndefinedOneByte},  // 0xC0
        {Cpy, ZeroPage}, {Cmp, ZeroPage}, {Dec, ZeroPage}, {Smb4, ZeroPage},  // 0xC4
        {Iny, Implied}, {Cmp, Immediate}, {Dex, Implied}, {Wai, UndefinedOneByte},  // 0xC8
        {Cpy, Absolute}, {Cmp, Absolute}, {Dec, Absolute}, {Bbs4, ZeroPageRelative},  // 0xCC
        {Bne, Relative}, {Cmp, ZeroPageIndirectY}, {Cmp, ZeroPageIndirect}, {Nop, UndefinedOneByte},  // 0xD0
        {Nop, UndefinedTwoBytes}, {Cmp, ZeroPageX}, {Dec, ZeroPageX}, {Smb5, ZeroPage},  // 0xD4
        {Cld, Implied}, {Cmp, AbsoluteY}, {Phx, Implied}, {Stp, UndefinedOneByte},  // 0xD8
        {Nop, UndefinedThreeBytes}, {Cmp, AbsoluteX}, {Dec, AbsoluteX}, {Bbs5, ZeroPageRelative},  // 0xDC
        {Cpx, Immediate}, {Sbc, ZeroPageXIndirect}, {Nop, UndefinedTwoBytes}, {Nop, UndefinedOneByte},  // 0xE0
        {Cpx, ZeroPage}, {Sbc, ZeroPage}, {Inc, ZeroPage}, {Smb6, ZeroPage},  // 0xE4
        {Inx, Implied}, {Sbc, Immediate}, {Nop, Implied}, {Nop, UndefinedOneByte},  // 0xE8
        {Cpx, Absolute}, {Sbc, Absolute}, {Inc, Absolute}, {Bbs6, ZeroPageRelative},  // 0xEC
        {Beq, Relative}, {Sbc, ZeroPageIndirectY}, {Sbc, ZeroPageIndirect}, {Nop, UndefinedOneByte},  // 0xF0
        {Nop, UndefinedTwoBytes}, {Sbc, ZeroPageX}, {Inc, ZeroPageX}, {Smb7, ZeroPage},  // 0xF4
        {Sed, Implied}, {Sbc, AbsoluteY}, {Plx, Implied}, {Nop, UndefinedOneByte},  // 0xF8
        {Nop, UndefinedThreeBytes}, {Sbc, AbsoluteX}, {Inc, AbsoluteX}, {Bbs7, ZeroPageRelative},  // 0xFC
    }};
}();

// Whether the 65C02 leaves `opcode` undefined: the table runs it as a NOP of its length, and $EA
// is the one NOP it defines.
constexpr bool IsUndefinedOpcode(std::uint8_t opcode) {
    return OpcodeTable[opcode].operation == Operation::Nop && opcode != 0xEA;
}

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
