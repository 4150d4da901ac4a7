// The one-line assembler of the A command: a 65C02 instruction in the syntax the listing writes
// ("LDA  ($12),Y", "BBR0 $12 $0310", "JMP  ($1234,X)"), with symbols allowed wherever an address
// or a byte is, assembled to its bytes. Opcodes and modes come from core's OpcodeTable, as the
// listing's do, so what the listing writes assembles back to the bytes it was read from.
//
// The rules a listing line implies:
//   - a number is hexadecimal ($ or 0x may come first); one typed with three or four digits, or a
//     value above $FF, is an absolute address, one of one or two digits a zero-page address where
//     the instruction has a zero-page form ($0012 absolute, $12 zero page);
//   - a symbol is its address; a name that reads as a number is written .name; terms may be joined
//     by + and -; an immediate byte may be #<value or #>value (its low or high byte);
//   - a branch names its target as an absolute address; BBR and BBS take the zero-page address
//     and the target, apart by a blank or a comma;
//   - the accumulator forms are written without an operand or with A (ASL, ASL A); INC A and DEC A
//     are INA and DEA;
//   - NOP assembles to $EA. The listing shows every undefined opcode as NOP (their lengths differ),
//     so such a line assembles to $EA too, not to the undefined opcode it was read from.
#pragma once

#include "corvel/debugger/symbols.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace corvel {

struct AssembledInstruction {
    std::array<std::uint8_t, 3> bytes{};
    std::uint8_t length = 0; // 0 when the text was refused
    std::string problem;     // what is wrong with the text, when refused
};

// The instruction `text` (letters in capitals, as the debugger's input line has them) assembled to
// stand at `address`.
AssembledInstruction AssembleInstruction(std::string_view text, std::uint16_t address,
                                         const SymbolTable& symbols);

} // namespace corvel
