// The expression reader and evaluator: a table of texts with their values on a known machine, and a
// table of refused texts with the fault and its position.
#include "corvel/debugger/expression.h"

#include <gtest/gtest.h>
#include <memory>

namespace corvel {
namespace {

// A fixed machine and symbol table that every test builds afresh, so a test may change the
// registers without affecting another. Expected values below depend on these numbers; changing one
// means reworking the rows that read it.
struct ExpressionRig {
    ExpressionRig() {
        MachineState& state = machine->state;
        state.A = 0x5A;
        state.X = 0x03;
        state.Y = 0xF0;
        state.S = 0x01E7;
        state.PC = 0x0213;
        state.P = flag::R | flag::C | flag::N; // 0xA1
        machine->cycleCount = 1234;
        machine->memory[0x0300] = 0x34;
        machine->memory[0x0301] = 0x12;
        machine->memory[0xFFFF] = 0x78;
        machine->memory[0x0000] = 0x56;
        machine->memory[0xA000] = 0x99; // the image under the device page
    }
    // The initializer runs before the constructor body, which is why the body can already
    // dereference the pointer.
    std::unique_ptr<Machine> machine = std::make_unique<Machine>();
    // ADD also reads as a hexadecimal number and has that number as its address, while loop_2 is
    // stored in lower case and looked up as LOOP_2, so names match regardless of case.
    SymbolTable symbols{{{0x0000, "ZERO"}, {0x0300, "BUFFER"}, {0x0ADD, "ADD"}, {0x1234, "loop_2"}}};
};

TEST(Expression, ValuesFollowTheGrammarAndCsPrecedence) {
    // Bare digits are hexadecimal and # marks decimal. Subtraction and division group to the left:
    // 10-4-2 is 16-4-2 = 0xA, and #100/#7/#2 is 14/2 = 7, where grouping to the right would give
    // 33. Arithmetic is signed 64-bit, so 0-1 < 0 holds and the large product wraps to a negative
    // value. A shift by 64 is undefined in C++, so the evaluator has to produce the 0 itself.
    const struct {
        const char* text;
        std::int64_t value;
    } cases[] = {
        {"1F", 0x1F},
        {"$1F", 0x1F},
        {"0x1F", 0x1F},
        {"#31", 31},
        {"A", 0x5A},
        {"x", 3},
        {"Y", 0xF0},
        {"SP", 0xE7},
        {"PC", 0x213},
        {"P", 0xA1},
        {"C", 1},
        {"Z", 0},
        {"N", 1},
        {"V", 0},
        {"$C", 0xC},
        {"AB", 0xAB}, // a word that is no keyword and reads as hexadecimal is a number
        {"CYCLES", 1234},
        {"[300]", 0x34},
        {"[BUFFER].W", 0x1234},
        {"[buffer + 1]", 0x12},
        {"[FFFF].W", 0x0078 | 0x5600}, // the word wraps to 0x0000
        {"[A000]", 0x99},              // the image, no handler
        {"BUFFER", 0x300},
        {"ZERO", 0},
        {".ADD", 0xADD},
        {"ADD", 0xADD}, // as a number
        {"LOOP_2", 0x1234},
        {"1+2*3", 7},
        {"(1+2)*3", 9},
        {"10-4-2", 0xA},
        {"#100/#7/#2", 7},
        {"1<<4|1", 0x11},
        {"1|2^3&6", 1 | (2 ^ (3 & 6))},
        {"A==5A && X<4", 1},
        {"A==5A && X>4 || Y==F0", 1},
        {"A!=5A || !C", 0},
        {"!0", 1},
        {"!!5", 1},
        {"-1", -1},
        {"--1", 1},
        {"0-1 < 0", 1},
        {"3 <= 3", 1},
        {"3 >= 4", 0},
        {"8 >> 2", 2},
        {"1 << #64", 0},
        {"A / 0", 0}, // a division by zero gives 0
        {"(A / 0) == 0", 1},
        {"FFFFFFFF * FFFFFFFF", static_cast<std::int64_t>(0xFFFFFFFEull * 0x100000000ull + 1)},
        {"  A  ==  5A  ", 1},
    };
    ExpressionRig rig;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto compiled = Expression::Compile(c.text, rig.symbols);
        // The error is fetched only when the assertion fails; on success std::get would throw,
        // since the variant then holds an Expression. A failure also leaves the test, which
        // protects the std::get below.
        ASSERT_TRUE(std::holds_alternative<Expression>(compiled))
            << std::get<ExpressionError>(compiled).Text();
        EXPECT_EQ(std::get<Expression>(compiled).Evaluate(*rig.machine), c.value);
    }
}

TEST(Expression, AWatchConditionReadsTheAccessAndTheMachineAsItIsThen) {
    ExpressionRig rig;
    // VALUE and ADDRESS compile only with the Watch scope; under the default one they are refused,
    // as the error table shows.
    auto compiled = Expression::Compile("VALUE == 5A && ADDRESS >= BUFFER && A == VALUE", rig.symbols,
                                        ExpressionScope::Watch);
    ASSERT_TRUE(std::holds_alternative<Expression>(compiled));
    const Expression& condition = std::get<Expression>(compiled);
    EXPECT_TRUE(condition.Holds(*rig.machine, {0x0300, 0x5A}));
    // 0x02FF lies one below BUFFER at 0x0300, so only the address term fails.
    EXPECT_FALSE(condition.Holds(*rig.machine, {0x02FF, 0x5A}));
    EXPECT_FALSE(condition.Holds(*rig.machine, {0x0300, 0x5B}));
    rig.machine->state.A = 0x11; // read when asked, not when compiled
    // VALUE is still 5A and the address still fits; only A == VALUE turns false, as 0x11 differs
    // from 0x5A.
    EXPECT_FALSE(condition.Holds(*rig.machine, {0x0300, 0x5A}));
}

TEST(Expression, AMalformedTextIsRefusedWithTheFaultAndItsPosition) {
    // Positions count from 1 and include spaces. A text that ends too soon is faulted one past its
    // last character: "(A+1" has four, giving 5. An unknown name is reported in upper case at the
    // start of its term, the dot included, hence 3 for "1+.nosuch". Nine hexadecimal digits are
    // too many, while eight are accepted in the value table.
    const struct {
        const char* text;
        const char* error;
    } cases[] = {
        {"(A+1", "')' expected at 5"},
        {"(A+1]", "')' expected at 5"},
        {"[300", "']' expected at 5"},
        {"", "expression expected at 1"},
        {"   ", "expression expected at 4"},
        {"A+", "value expected at 3"},
        {"A==5 )", "unexpected ')' at 6"},
        {"A = 5", "'==' expected at 3"},
        {"NOSUCH+1", "unknown name NOSUCH at 1"},
        {"1+.nosuch", "unknown name NOSUCH at 3"},
        {". + 1", "name expected at 2"},
        {"$", "hexadecimal digits expected at 2"},
        {"#1F", "decimal digits expected at 2"},
        {"123456789", "number too large at 1"},
        {"VALUE == 1", "VALUE is known only in a WR or WW condition at 1"},
        {"1 + ADDRESS", "ADDRESS is known only in a WR or WW condition at 5"},
        {"A == * 2", "value expected at 6"},
        {"W", "unknown name W at 1"},
    };
    ExpressionRig rig;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto compiled = Expression::Compile(c.text, rig.symbols);
        ASSERT_TRUE(std::holds_alternative<ExpressionError>(compiled));
        // Text() joins the problem and its position, so both are checked by one comparison.
        EXPECT_EQ(std::get<ExpressionError>(compiled).Text(), c.error);
    }
}

TEST(Expression, DeepNestingIsRefusedAndLongChainsEvaluate) {
    ExpressionRig rig;
    const std::string deep = std::string(300, '(') + "1" + std::string(300, ')');
    auto refused = Expression::Compile(deep, rig.symbols);
    ASSERT_TRUE(std::holds_alternative<ExpressionError>(refused));
    // Only the problem is compared here, leaving the position at which the depth limit strikes
    // open.
    EXPECT_EQ(std::get<ExpressionError>(refused).problem, "expression nested too deeply");
    // Right-nested to 40 levels: more values on the stack at once than the evaluator keeps locally.
    std::string nested;
    // Each level contributes a 1 that waits for the bracket to its right, and the innermost 1
    // completes the sum: 40 + 1 = 41. The depth must stay below the limit that refuses 300 levels.
    for (int level = 0; level < 40; ++level)
        nested += "1+(";
    nested += "1" + std::string(40, ')');
    auto compiled = Expression::Compile(nested, rig.symbols);
    ASSERT_TRUE(std::holds_alternative<Expression>(compiled)) << std::get<ExpressionError>(compiled).Text();
    EXPECT_EQ(std::get<Expression>(compiled).Evaluate(*rig.machine), 41);
}

} // namespace
} // namespace corvel
