// The expression reader (recursive descent into postfix steps) and its evaluator.
#include "corvel/debugger/expression.h"

#include "corvel/core/text.h"

#include <array>
#include <cctype>

namespace corvel {

// `position` counts from 1 within the expression. `offset` is the number of characters before the
// expression in a longer line, so an error at position 3 of text that starts after 5 characters is
// reported at 8.
std::string ExpressionError::Text(std::size_t offset) const {
    return problem + " at " + std::to_string(position + offset);
}

namespace {

// Deeper nesting than this is refused, so that no text can exhaust the reader's own stack.
constexpr int NestingLimit = 256;

using Op = Expression::Op;

// `flag` is the mask of the status bit in P. It becomes the operand of the emitted step and stays
// 0 for keywords that are not flags.
struct Keyword {
    std::string_view name;
    Op op;
    std::uint8_t flag = 0;
};

// Keywords are tried before hexadecimal numbers, so a bare A, B, C or D is a register or flag. The
// digit needs a prefix or a leading zero: $A and 0A are both ten. E and F are not listed and read
// as 14 and 15.
constexpr std::array<Keyword, 17> Keywords{{
    {"A", Op::A},
    {"X", Op::X},
    {"Y", Op::Y},
    {"SP", Op::SP},
    {"PC", Op::PC},
    {"P", Op::P},
    {"C", Op::Flag, flag::C},
    {"Z", Op::Flag, flag::Z},
    {"I", Op::Flag, flag::I},
    {"D", Op::Flag, flag::D},
    {"B", Op::Flag, flag::B},
    {"V", Op::Flag, flag::V},
    {"N", Op::Flag, flag::N},
    {"CYCLES", Op::Cycles},
    {"VALUE", Op::Value},
    {"ADDRESS", Op::Address},
    {"W", Op::Word}, // only as the suffix of [addr].W; refused elsewhere
}};

// The binary operators, by how tightly they bind (a higher level binds tighter).
struct Binary {
    std::string_view text;
    int level;
    Op op;
};

// PeekBinary takes the first entry that matches, so an operator must stand before any shorter one
// it begins with: with "<" ahead of "<=" or "<<", neither of those would ever be found.
constexpr std::array<Binary, 18> Binaries{{
    {"||", 1, Op::LogicalOr},
    {"&&", 2, Op::LogicalAnd},
    {"|", 3, Op::Or},
    {"^", 4, Op::Xor},
    {"&", 5, Op::And},
    {"==", 6, Op::Equal},
    {"!=", 6, Op::NotEqual},
    {"<=", 7, Op::LessEqual},
    {">=", 7, Op::GreaterEqual},
    {"<<", 8, Op::ShiftLeft},
    {">>", 8, Op::ShiftRight},
    {"<", 7, Op::Less},
    {">", 7, Op::Greater},
    {"+", 9, Op::Add},
    {"-", 9, Op::Subtract},
    {"*", 10, Op::Multiply},
    {"/", 10, Op::Divide},
    {"!", 0, Op::Not}, // unary only: level 0 never binds
}};

// The cast matters: isalnum is undefined for a negative char. The dot is not a word character,
// which lets a suffix or a leading dot be seen separately.
bool IsWordCharacter(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_' || c == '@';
}

std::string Upper(std::string_view text) {
    std::string upper(text);
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return upper;
}

// A number of `digits` in `base`, nothing else; none when a digit is wrong or it needs more than 32 bits.
std::optional<std::int64_t> WholeNumber(std::string_view digits, unsigned base, bool& tooLarge) {
    // `tooLarge` tells a number that does not fit from text that is no number; both return
    // nothing. The caller must set it to false beforehand, since it is only ever raised here.
    if (digits.empty()) return std::nullopt;
    std::uint64_t value = 0;
    for (char c : digits) {
        const int digit = base == 16 ? HexDigitValue(c) : (c >= '0' && c <= '9' ? c - '0' : -1);
        if (digit < 0) return std::nullopt;
        value = value * base + static_cast<unsigned>(digit);
        // Checking after each digit keeps `value` below 2^32 before the next multiplication, so
        // the 64-bit sum cannot overflow however long the text is. Leading zeros do no harm.
        if (value > 0xFFFFFFFFu) {
            tooLarge = true;
            return std::nullopt;
        }
    }
    return static_cast<std::int64_t>(value);
}

// Reads one expression, once. Each parsing method moves `at` past what it accepted and emits its
// steps after those of its operands, so 1+2*3 becomes 1 2 3 * +. On false the error is already
// recorded and the callers just return.
class Reader {
public:
    Reader(std::string_view source, const SymbolTable& table, ExpressionScope where)
        : text(source), symbols(table), scope(where) {}

    // `depth` is set only on success, while `out` may hold part of the steps after a failure; the
    // caller must discard it then.
    std::optional<ExpressionError> Read(std::vector<corvel::Expression::Step>& out, std::size_t& depth) {
        steps = &out;
        Skip();
        if (at == text.size()) return Fail("expression expected");
        if (!Operands(1)) return error;
        Skip();
        // "==" would have been taken as an operator, so an '=' left over here is a single one, as
        // in A=5, and gets a message of its own.
        if (at != text.size() && text[at] == '=') return Fail("'==' expected");
        if (at != text.size()) return Fail("unexpected '" + std::string(1, text[at]) + "'");
        depth = maxDepth;
        return std::nullopt;
    }

private:
    void Skip() {
        while (at < text.size() && (text[at] == ' ' || text[at] == '\t'))
            ++at;
    }
    std::optional<ExpressionError> Fail(std::string problem, std::optional<std::size_t> where = {}) {
        // The first error is kept, and the + 1 turns the index into a position counted from 1.
        // `where` points back to the start of a word when `at` has already moved past it.
        if (!error) error = ExpressionError{std::move(problem), (where ? *where : at) + 1};
        return error;
    }
    bool Failed(std::string problem, std::optional<std::size_t> where = {}) {
        Fail(std::move(problem), where);
        return false;
    }
    void Emit(Op op, std::int64_t operand = 0) {
        steps->push_back({op, operand});
        // Follows the stack as Evaluate will use it: a value adds one, these unary steps replace
        // the top, and a binary operator takes two and leaves one. For 1+2*3 the maximum is 3, for
        // (1+2)*3 it is 2.
        if (op == Op::Negate || op == Op::Not || op == Op::Byte || op == Op::Word) return;
        // Depends on the order of Op: the steps that push a value come first, up to Address.
        // Evaluate makes the same test, so a new value step belongs before Address.
        const bool value = op <= Op::Address;
        if (value) {
            if (++stackDepth > maxDepth) maxDepth = stackDepth;
        } else {
            --stackDepth;
        }
    }

    // The binary operator at the reading position, if any.
    const Binary* PeekBinary() {
        // Blanks are skipped but the operator itself is not consumed, so an outer call of Operands
        // can still take one that binds too loosely for the inner call.
        Skip();
        const std::string_view rest = text.substr(at);
        for (const Binary& binary : Binaries) {
            if (binary.level == 0 || !rest.starts_with(binary.text)) continue;
            return &binary;
        }
        return nullptr;
    }

    // Operands joined by operators binding at `level` or tighter.
    bool Operands(int level) {
        // Failure ends the whole reading, so `nesting` is lowered only on the paths that succeed.
        if (++nesting > NestingLimit) return Failed("expression nested too deeply");
        if (!Unary()) return false;
        while (const Binary* binary = PeekBinary()) {
            if (binary->level < level) break;
            at += binary->text.size();
            // Asking for the next higher level makes equal operators group from the left. In 9-4-3
            // the inner call reads 4 and stops at the second minus, as 9 is below 10; the steps
            // are 9 4 - 3 - and the result is 2.
            if (!Operands(binary->level + 1)) return false;
            Emit(binary->op);
        }
        --nesting;
        return true;
    }

    bool Unary() {
        Skip();
        // A '!' followed by '=' is not a negation, so !=5 falls through to Primary and fails with
        // "value expected".
        if (at < text.size() && (text[at] == '!' || text[at] == '-') &&
            !(text[at] == '!' && at + 1 < text.size() && text[at + 1] == '=')) {
            const Op op = text[at] == '!' ? Op::Not : Op::Negate;
            ++at;
            // A row of signs such as !!!! recurses here without passing through Operands, so it
            // has to be counted separately.
            if (++nesting > NestingLimit) return Failed("expression nested too deeply");
            if (!Unary()) return false;
            --nesting;
            // Emitted after its operand and before any binary operator is looked at, so -A*2 is
            // (-A)*2.
            Emit(op);
            return true;
        }
        return Primary();
    }

    bool Primary() {
        Skip();
        if (at == text.size()) return Failed("value expected");
        const char c = text[at];
        const std::size_t start = at;
        if (c == '(') {
            ++at;
            // Level 1 starts afresh inside the brackets, so any operator is allowed there whatever
            // surrounds them.
            if (!Operands(1)) return false;
            Skip();
            if (at == text.size() || text[at] != ')') return Failed("')' expected");
            ++at;
            return true;
        }
        if (c == '[') {
            ++at;
            if (!Operands(1)) return false;
            Skip();
            if (at == text.size() || text[at] != ']') return Failed("']' expected");
            ++at;
            // [addr].W: the word there.
            if (at + 1 < text.size() && text[at] == '.' && (text[at + 1] == 'W' || text[at + 1] == 'w') &&
                (at + 2 == text.size() || !IsWordCharacter(text[at + 2]))) {
                // A W that begins a longer word is not the suffix: in [10].WX a byte read is
                // emitted and the dot is then refused as unexpected.
                at += 2;
                Emit(Op::Word);
            } else {
                Emit(Op::Byte);
            }
            return true;
        }
        // The prefix settles the base: #10 is ten, while $10 and a bare 10 are both sixteen. The
        // digits must follow at once, as Word does not skip blanks.
        if (c == '$' || c == '#') {
            ++at;
            const std::string_view digits = Word();
            bool tooLarge = false;
            const auto value = WholeNumber(digits, c == '$' ? 16 : 10, tooLarge);
            if (tooLarge) return Failed("number too large", start);
            if (!value)
                return Failed(c == '$' ? "hexadecimal digits expected" : "decimal digits expected",
                              start + 1);
            Emit(Op::Number, *value);
            return true;
        }
        // The dot forces a name. It reaches symbols that would otherwise read as a keyword or a
        // number, such as .A or .FACE.
        if (c == '.') {
            ++at;
            const std::string_view name = Word();
            if (name.empty()) return Failed("name expected");
            return Symbol(name, start);
        }
        if (!IsWordCharacter(c)) return Failed("value expected");
        const std::string_view word = Word();
        const std::string upper = Upper(word);
        for (const Keyword& keyword : Keywords) {
            // W is passed over here, so a bare W goes on as an ordinary word and ends in the
            // symbol lookup.
            if (keyword.name != upper || keyword.op == Op::Word) continue;
            if ((keyword.op == Op::Value || keyword.op == Op::Address) && scope != ExpressionScope::Watch)
                return Failed(std::string(keyword.name) + " is known only in a WR or WW condition", start);
            Emit(keyword.op, keyword.flag);
            return true;
        }
        bool tooLarge = false;
        std::optional<std::int64_t> value;
        // A lone 0X is too short for the prefix and contains a wrong digit, so it is looked up as
        // a name.
        if (upper.size() > 2 && upper.starts_with("0X"))
            value = WholeNumber(std::string_view(upper).substr(2), 16, tooLarge);
        else
            value = WholeNumber(upper, 16, tooLarge);
        if (tooLarge) return Failed("number too large", start);
        if (value) {
            Emit(Op::Number, *value);
            return true;
        }
        // Reached only when the word is neither a keyword nor hexadecimal. The original word is
        // passed, not its capitals, since the lookup ignores case.
        return Symbol(word, start);
    }

    std::string_view Word() {
        const std::size_t start = at;
        while (at < text.size() && IsWordCharacter(text[at]))
            ++at;
        return text.substr(start, at - start);
    }

    bool Symbol(std::string_view name, std::size_t start) {
        // The last of equal names wins, as the debugger's own lookups find them.
        const std::string_view key = name.substr(0, Symbol::NameLimit);
        // Names are compared by their first NameLimit characters only, so a longer typed name
        // finds the symbol that equals its beginning.
        const auto& entries = symbols.Entries();
        for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry) {
            if (EqualsIgnoringCase(entry->name, key)) {
                // The address is built in as a constant; later changes to the symbol table do not
                // reach an expression already compiled.
                Emit(Op::Number, entry->address);
                return true;
            }
        }
        return Failed("unknown name " + Upper(name), start);
    }

    std::string_view text;
    const SymbolTable& symbols;
    ExpressionScope scope;
    // Borrowed from the caller of Read and null until then, so Emit must not run earlier.
    std::vector<corvel::Expression::Step>* steps = nullptr;
    std::size_t at = 0;
    int nesting = 0;
    std::size_t stackDepth = 0;
    std::size_t maxDepth = 0;
    std::optional<ExpressionError> error;
};

// Arithmetic that wraps instead of overflowing.
std::int64_t Wrap(std::uint64_t bits) {
    // Unsigned arithmetic wraps modulo 2^64, where signed overflow would be undefined; the
    // conversion back keeps the bits.
    return static_cast<std::int64_t>(bits);
}

} // namespace

std::variant<Expression, ExpressionError>
Expression::Compile(std::string_view text, const SymbolTable& symbols, ExpressionScope scope) {
    Expression expression;
    Reader reader(text, symbols, scope);
    // On an error the partly filled expression is dropped. A finished one holds only operations
    // and numbers, so neither the text nor the symbol table has to outlive this call.
    if (auto error = reader.Read(expression.steps, expression.depth)) return *error;
    return expression;
}

// Runs the postfix steps on a stack of signed 64-bit values, so 0-1 is -1 and not FF. `depth` from
// the reader is the bound that keeps each push inside the stack.
std::int64_t Expression::Evaluate(const Machine& machine, const ExpressionAccess& access) const {
    std::array<std::int64_t, 32> local;
    std::vector<std::int64_t> large;
    std::int64_t* stack = local.data();
    // Up to 32 values fit in the local array; only deeper expressions pay for an allocation on
    // each evaluation.
    if (depth > local.size()) {
        large.resize(depth);
        stack = large.data();
    }
    std::size_t top = 0; // values on the stack
    const MachineState& state = machine.state;
    const auto memory = [&machine](std::int64_t address) {
        // The address is cut to 16 bits, so -1 reads FFFF. The byte comes straight from memory and
        // not through IoReadTable as in ReadPort, so testing a condition does not count as a
        // device read.
        return machine.memory[static_cast<std::uint16_t>(address)];
    };
    for (const Step& step : steps) {
        // For a step that pushes, this names the free slot instead of the top value; with an empty
        // stack, top - 1 would wrap around.
        std::int64_t& last = stack[top - (step.op <= Op::Address ? 0 : 1)];
        switch (step.op) {
        case Op::Number: stack[top++] = step.operand; continue;
        case Op::A: stack[top++] = state.A; continue;
        case Op::X: stack[top++] = state.X; continue;
        case Op::Y: stack[top++] = state.Y; continue;
        // S includes its page, so the mask leaves the 8-bit register: 01FD reads as FD.
        case Op::SP: stack[top++] = state.S & 0xFF; continue;
        case Op::PC: stack[top++] = state.PC; continue;
        case Op::P: stack[top++] = state.P; continue;
        // The operand is the flag's mask; the comparison reduces the bit to 0 or 1, so C==1 and
        // N==1 both work.
        case Op::Flag: stack[top++] = (state.P & step.operand) != 0; continue;
        case Op::Cycles: stack[top++] = static_cast<std::int64_t>(machine.cycleCount); continue;
        case Op::Value: stack[top++] = access.value; continue;
        case Op::Address: stack[top++] = access.address; continue;
        case Op::Byte: last = memory(last); continue;
        // Low byte first: 34 followed by 12 gives 1234. At FFFF the high byte comes from 0000.
        case Op::Word: last = memory(last) | memory(static_cast<std::uint16_t>(last) + 1) << 8; continue;
        case Op::Negate: last = Wrap(0 - static_cast<std::uint64_t>(last)); continue;
        case Op::Not: last = last == 0; continue;
        default: break;
        }
        // A binary operator: the right operand is on top.
        const std::int64_t right = stack[--top];
        // The result replaces the left operand in place, so the stack shrinks by one, as Emit
        // counted.
        std::int64_t& left = stack[top - 1];
        const auto l = static_cast<std::uint64_t>(left);
        const auto r = static_cast<std::uint64_t>(right);
        switch (step.op) {
        case Op::Multiply: left = Wrap(l * r); break;
        case Op::Divide:
            // By zero: 0. The one quotient that overflows wraps to itself.
            left = right == 0 ? 0 : (right == -1 ? Wrap(0 - l) : left / right);
            break;
        case Op::Add: left = Wrap(l + r); break;
        case Op::Subtract: left = Wrap(l - r); break;
        // Shifting by 64 or more is undefined in C++, so it yields 0. A negative count is huge as
        // an unsigned value and ends up here too.
        case Op::ShiftLeft: left = r >= 64 ? 0 : Wrap(l << r); break;
        // The shift keeps the sign, so -8 >> 1 is -4, yet a count of 64 or more gives 0 for
        // negative values as well.
        case Op::ShiftRight: left = r >= 64 ? 0 : left >> r; break;
        case Op::Less: left = left < right; break;
        case Op::LessEqual: left = left <= right; break;
        case Op::Greater: left = left > right; break;
        case Op::GreaterEqual: left = left >= right; break;
        case Op::Equal: left = left == right; break;
        case Op::NotEqual: left = left != right; break;
        case Op::And: left = left & right; break;
        case Op::Xor: left = left ^ right; break;
        case Op::Or: left = left | right; break;
        // Both sides have been evaluated by now; there is no short circuit. That does no harm,
        // because reads have no side effects and a division by zero gives 0.
        case Op::LogicalAnd: left = left != 0 && right != 0; break;
        case Op::LogicalOr: left = left != 0 || right != 0; break;
        default: break;
        }
    }
    // A compiled expression leaves exactly one value. An expression without steps gives 0.
    return top == 0 ? 0 : stack[0];
}

} // namespace corvel
