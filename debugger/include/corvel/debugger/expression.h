// The debugger's expressions: the conditions of BP, WR and WW entries, their addresses, and what
// a debug-protocol front end evaluates. An expression is read once, when the entry is made, into
// a compiled form (postfix operations, names already looked up), and evaluated cheaply whenever it
// is asked: only when an entry's address is hit.
//
// The grammar (letters in either case):
//   numbers     hexadecimal as everywhere in the debugger: 1F, $1F, 0x1F; #31 is decimal
//   registers   A X Y SP PC P, and the flags C Z I D B V N (0 or 1): keywords, so $C is the number
//   memory      [addr] a byte, [addr].W a little-endian word of the memory image (no device
//               handler runs; under the device page the image's own bytes)
//   names       a symbol by its name; .name for a name that reads as a number or a keyword
//   CYCLES      the machine's cycle count
//   VALUE       in a WR or WW condition: the byte read or written; ADDRESS: its address
//   operators   by C's precedence, loosest last: unary ! and -; * /; + -; << >>; < <= > >=;
//               == !=; &; ^; |; &&; ||; and parentheses
// Values are 64-bit signed integers; comparisons and ! give 0 or 1; arithmetic wraps. A division
// by zero gives 0 (so a condition that divides by a zero byte is false unless it asks for 0),
// and a shift by 64 or more gives 0.
#pragma once

#include "corvel/core/machine.h"
#include "corvel/debugger/symbols.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace corvel {

// Why an expression was refused, and where: `position` counts characters of the text given from 1.
struct ExpressionError {
    std::string problem; // "')' expected"
    std::size_t position = 1;
    // "')' expected at 7", with `offset` added to the position (where the text stood in a line).
    std::string Text(std::size_t offset = 0) const;
};

// Where an expression is read: VALUE and ADDRESS mean something only in a watch's condition.
enum class ExpressionScope : std::uint8_t { Plain, Watch };

// What an evaluation reads besides the machine: the access a watch's condition is asked about.
struct ExpressionAccess {
    std::uint16_t address = 0;
    std::uint8_t value = 0;
};

class Expression {
public:
    // One step of the compiled form, run on a stack of values.
    enum class Op : std::uint8_t {
        Number,
        A,
        X,
        Y,
        SP,
        PC,
        P,
        Flag,
        Cycles,
        Value,
        Address,
        Byte,
        Word,
        Negate,
        Not,
        Multiply,
        Divide,
        Add,
        Subtract,
        ShiftLeft,
        ShiftRight,
        Less,
        LessEqual,
        Greater,
        GreaterEqual,
        Equal,
        NotEqual,
        And,
        Xor,
        Or,
        LogicalAnd,
        LogicalOr,
    };
    struct Step {
        Op op;
        std::int64_t operand = 0; // the number; the flag's mask
    };

    // Reads `text`; names are looked up in `symbols` now.
    static std::variant<Expression, ExpressionError> Compile(std::string_view text,
                                                             const SymbolTable& symbols,
                                                             ExpressionScope scope = ExpressionScope::Plain);

    std::int64_t Evaluate(const Machine& machine, const ExpressionAccess& access = {}) const;
    // True when the value is not 0.
    bool Holds(const Machine& machine, const ExpressionAccess& access = {}) const {
        return Evaluate(machine, access) != 0;
    }
    const std::vector<Step>& Steps() const { return steps; }

private:
    std::vector<Step> steps;
    std::size_t depth = 0; // the most values on the stack at once
};

} // namespace corvel
