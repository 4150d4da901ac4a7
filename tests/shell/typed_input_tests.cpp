// The typing queue on its own: which keys host text becomes, line endings split across reads, and
// one character at a time into the latch.
#include "corvel/shell/typed_input.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace corvel {
namespace {

// Everything the queue types, taking each key from the latch as the firmware does.
std::string TypeAll(TypedInput& input) {
    KeyboardLatch latch;
    std::string typed;
    for (input.Feed(latch); latch.keyWaiting; input.Feed(latch)) {
        typed.push_back(static_cast<char>(latch.keyCode));
        latch.keyWaiting = 0;
    }
    return typed;
}

TEST(TypedInputTest, HostTextBecomesTheKeysTheMachineHas) {
    struct Case {
        std::vector<std::string> chunks; // as the host hands them over
        std::string typed;
    };
    const std::vector<Case> cases = {
        {{"AB\nC"}, "AB\rC"},
        {{"A\r\nB\rC\n\n"}, "A\rB\rC\r\r"},
        {{"A\r", "\nB"}, "A\rB"}, // a CR LF pair split between two reads is one Return
        {{"A\n", "\nB"}, "A\r\rB"},
        {{std::string("A\0B\x80\xFF"
                      "C",
                      6)},
         "ABC"},
    };
    for (const Case& test : cases) {
        TypedInput input;
        for (const std::string& chunk : test.chunks)
            input.Append(chunk);
        EXPECT_EQ(TypeAll(input), test.typed) << test.chunks.front();
        EXPECT_TRUE(input.Empty());
    }
}

TEST(TypedInputTest, WaitsForTheFirmwareToTakeEachKey) {
    TypedInput input;
    input.Append("XY");
    KeyboardLatch latch;
    input.Feed(latch);
    input.Feed(latch);
    EXPECT_EQ(latch.keyCode, 'X') << "a key not yet taken is never overwritten";
    EXPECT_EQ(input.Size(), 1u);
    latch.keyWaiting = 0;
    input.Feed(latch);
    EXPECT_EQ(latch.keyCode, 'Y');
    input.Append("\r");
    input.Clear();
    input.Append("\nZ");
    EXPECT_EQ(TypeAll(input), "\rZ") << "a cleared queue forgets a CR it had seen";
}

} // namespace
} // namespace corvel
