// The debug adapter's message reader and value formats: framing in pieces of any size, the faults
// that refuse a message and those that end the stream, and the references, numbers and base64 the
// requests carry.
#include "corvel/dap/message_reader.h"
#include "corvel/dap/values.h"

#include <gtest/gtest.h>

namespace corvel::dap {
namespace {

// The length is the body's size in bytes, and the body goes in unchecked, so a test can put a
// correct header before text that is not JSON at all.
std::string Framed(const std::string& body) {
    return "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

TEST(DapMessageReader, WholeMessagesComeOutOfPiecesOfAnySize) {
    // The second message varies the header: a lower-case name, extra spaces around the number and
    // a second field. Its body is 9 characters but 10 bytes, because é takes two in UTF-8, so a
    // reader counting characters would lose its place before the third message.
    const std::string stream = Framed(R"({"seq":1,"type":"request","command":"initialize"})") +
                               "content-length:  10 \r\nContent-Type: application/json\r\n\r\n{\"a\":\"é\"}" +
                               Framed(R"({"seq":3})");
    // Pieces of one byte cut everywhere, even inside a CRLF and between the two bytes of é. The
    // full size delivers all three messages in a single Feed.
    for (std::size_t piece : {std::size_t{1}, std::size_t{7}, stream.size()}) {
        SCOPED_TRACE(piece);
        MessageReader reader;
        std::vector<nlohmann::json> messages;
        for (std::size_t at = 0; at < stream.size(); at += piece) {
            reader.Feed(std::string_view(stream).substr(at, piece));
            // One Feed may complete several messages, so Next is called until it returns nothing.
            // A result without a message is a refusal, and its error is what the assertion prints.
            while (auto read = reader.Next()) {
                ASSERT_TRUE(read->message) << read->error;
                messages.push_back(*read->message);
            }
        }
        ASSERT_EQ(messages.size(), 3u);
        EXPECT_EQ(messages[0]["command"], "initialize");
        EXPECT_EQ(messages[1]["a"], "é");
        EXPECT_EQ(messages[2]["seq"], 3);
        EXPECT_FALSE(reader.Broken());
        // Each header and body was consumed to its exact end, with nothing left over.
        EXPECT_EQ(reader.Buffered(), 0u);
    }
}

TEST(DapMessageReader, ABadBodyIsRefusedAndTheStreamGoesOn) {
    // Each body has a correct Content-Length, so the reader knows where the next message starts
    // even though it refuses this one. The 100 nested arrays are valid JSON and fail only on
    // depth; the lone 0xFF byte fails because it is not UTF-8.
    const struct {
        std::string body;
        const char* error;
    } cases[] = {
        {"{\"seq\":", "a message is not JSON"},
        {"[1,2]", "a message is not a JSON object"},
        {"\"text\"", "a message is not a JSON object"},
        {"", "a message is not JSON"},
        {std::string(100, '[') + std::string(100, ']'),
         "a message nests objects and arrays more than 64 deep"},
        {"{\"s\":\"\xff\"}", "a message is not JSON"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        MessageReader reader;
        reader.Feed(Framed(c.body) + Framed("{\"seq\":2}"));
        const auto bad = reader.Next();
        ASSERT_TRUE(bad);
        EXPECT_FALSE(bad->message);
        EXPECT_EQ(bad->error, c.error);
        const auto good = reader.Next();
        ASSERT_TRUE(good && good->message);
        EXPECT_EQ((*good->message)["seq"], 2);
    }
    // Brackets inside strings are not nesting.
    MessageReader reader;
    // 1000 brackets are far beyond the 64 levels allowed, so counting them without regard to
    // quotes would refuse this body.
    reader.Feed(Framed("{\"s\":\"" + std::string(1000, '[') + "\"}"));
    EXPECT_TRUE(reader.Next()->message);
}

TEST(DapMessageReader, AHeaderThatLosesTheFramingBreaksTheStreamWithoutHoldingItsBytes) {
    // 4294967296000 is 1000 times 2^32, so cut to 32 bits it would pass as 0. The 23-digit length
    // does not fit 64 bits either, and its reason names no size. The 9000 bytes hold no line end,
    // so the limit has to apply before a header is complete.
    const struct {
        std::string header;
        const char* reason;
    } cases[] = {
        {"Content-Type: x\r\n\r\n{}", "a message header has no Content-Length"},
        {"Content-Length: ten\r\n\r\n", "the Content-Length of a message is not a number: ten"},
        {"Content-Length: -5\r\n\r\n", "the Content-Length of a message is not a number: -5"},
        {"Content-Length: 4294967296000\r\n\r\n",
         "a message of 4294967296000 bytes is larger than the 4194304 bytes one may be"},
        {"Content-Length: 99999999999999999999999\r\n\r\n",
         "a message is larger than the 4194304 bytes one may be"},
        {std::string(9000, 'x'), "a message header is longer than 8192 bytes"},
        {"{\"seq\":1}\r\n\r\n", "a message header has no Content-Length"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.header.substr(0, 40));
        MessageReader reader;
        reader.Feed(c.header);
        // Next returns nothing both for an unfinished message and for a broken stream; only Broken
        // tells them apart.
        EXPECT_FALSE(reader.Next());
        EXPECT_TRUE(reader.Broken());
        EXPECT_EQ(reader.BrokenReason(), c.reason);
        reader.Feed(Framed("{}"));
        EXPECT_FALSE(reader.Next()) << "nothing follows a broken stream";
        EXPECT_EQ(reader.Buffered(), 0u);
    }
}

TEST(DapMessageReader, ALongBodyIsGatheredUntilItIsWhole) {
    // The body is 200011 bytes and its header 26, so the first 100000 bytes carry the whole header
    // and 99974 bytes of body. That must count as waiting, not as a fault.
    const std::string body = "{\"data\":\"" + std::string(200000, 'A') + "\"}";
    const std::string stream = Framed(body);
    MessageReader reader;
    reader.Feed(stream.substr(0, 100000));
    EXPECT_FALSE(reader.Next());
    EXPECT_FALSE(reader.Broken());
    reader.Feed(stream.substr(100000));
    const auto read = reader.Next();
    ASSERT_TRUE(read && read->message);
    EXPECT_EQ((*read->message)["data"].get<std::string>().size(), 200000u);
}

TEST(DapMessageReader, AFrameReadsBack) {
    const nlohmann::json message = {{"seq", 7}, {"body", {{"output", "PRG OK\r\n"}}}};
    MessageReader reader;
    reader.Feed(Frame(message));
    EXPECT_EQ(*reader.Next()->message, message);
    // Bytes that are no UTF-8 (a label file's) are replaced, never thrown on.
    EXPECT_NE(Frame({{"name", "\xff"}}).find("\xEF\xBF\xBD"), std::string::npos);
}

TEST(DapValues, ReferencesNumbersAndBytes) {
    EXPECT_EQ(AddressReference(0x0200), "0x0200");
    EXPECT_EQ(AddressReference(0xFFFF), "0xFFFF");
    // A reference needs its 0x and must fit 16 bits, but it may have fewer than four digits.
    EXPECT_EQ(ReadReference("0x0200"), 0x0200);
    EXPECT_EQ(ReadReference("0xfffe"), 0xFFFE);
    EXPECT_EQ(ReadReference("0x2"), 0x0002);
    for (const char* wrong : {"0x", "0x10000", "0200", "$0200", "0x02G0", "0x-1", ""})
        EXPECT_FALSE(ReadReference(wrong)) << wrong;

    // Digits without a prefix are hexadecimal, which is why ADD is a number; # makes them decimal,
    // so #31 equals 0x1F.
    EXPECT_EQ(ReadNumber("1F"), 0x1F);
    EXPECT_EQ(ReadNumber("$1f"), 0x1F);
    EXPECT_EQ(ReadNumber("0x1F"), 0x1F);
    EXPECT_EQ(ReadNumber("#31"), 31);
    EXPECT_EQ(ReadNumber("ADD"), 0x0ADD);
    // The second argument is the largest value accepted: 100 is refused below because it means
    // 0x100. 0000000001 is refused although its value is only 1.
    EXPECT_EQ(ReadNumber("FF", 0xFF), 0xFF);
    for (const char* wrong : {"100", "-1", "+1", "#", "$", "1 2", "G", "#1F", "0000000001"})
        EXPECT_FALSE(ReadNumber(wrong, 0xFF)) << wrong;

    // The second argument limits how many bytes may be given. One too many refuses the whole text
    // instead of cutting it short.
    EXPECT_EQ(ReadBytes(" 01 $02  ff", 16), (std::vector<std::uint8_t>{1, 2, 0xFF}));
    EXPECT_FALSE(ReadBytes("", 16));
    EXPECT_FALSE(ReadBytes("1 100", 16));
    EXPECT_FALSE(ReadBytes("1 2 3", 2));
}

TEST(DapValues, Base64BothWays) {
    // The lengths cover each padding: one byte over a group of three ends in two signs, two bytes
    // over in one, and a full group in none. The last case needs both / and the digits of the
    // standard alphabet.
    const struct {
        std::vector<std::uint8_t> bytes;
        const char* text;
    } cases[] = {
        {{}, ""},
        {{0xA2}, "og=="},
        {{0xA2, 0x00}, "ogA="},
        {{0xA2, 0x00, 0xBD, 0x13, 0x04, 0xF0, 0x06, 0x8D}, "ogC9EwTwBo0="},
        {{0xFF, 0xFE, 0xFD}, "//79"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Base64Encode(c.bytes), c.text);
        EXPECT_EQ(Base64Decode(c.text), c.bytes) << c.text;
    }
    EXPECT_EQ(Base64Decode("og"), (std::vector<std::uint8_t>{0xA2})) << "padding may be left out";
    // A single character carries 6 bits, too few for a byte. Padding may be absent but not
    // incomplete, and nothing may follow it.
    for (const char* wrong : {"o", "og=", "o===", "og==og==", "og!=", "og ="})
        EXPECT_FALSE(Base64Decode(wrong)) << wrong;
}

TEST(DapValues, HitConditionsSayWhichTimesStop) {
    struct Case {
        const char* text;
        std::vector<std::uint64_t> stopping; // of the times 1 to 6
    };
    // A bare number means equality, the same as = and ==. With % the multiples stop, so %1 stops
    // at each hit.
    const Case cases[] = {
        {"3", {3}},
        {" == 3 ", {3}},
        {"=3", {3}},
        {"!= 3", {1, 2, 4, 5, 6}},
        {">= 3", {3, 4, 5, 6}},
        {">3", {4, 5, 6}},
        {"<= 2", {1, 2}},
        {"< 2", {1}},
        {"% 2", {2, 4, 6}},
        {"%1", {1, 2, 3, 4, 5, 6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto condition = ReadHitCondition(c.text);
        ASSERT_TRUE(condition);
        std::vector<std::uint64_t> stopping;
        for (std::uint64_t hit = 1; hit <= 6; ++hit)
            if (condition->Stops(hit)) stopping.push_back(hit);
        EXPECT_EQ(stopping, c.stopping);
    }
    // % 0 would divide by zero, so it is refused on reading. Counts are decimal only, and the last
    // one exceeds 64 bits.
    for (const char* wrong : {"", ">=", "% 0", "3x", "-1", "=> 3", "0x10", "1 2", "99999999999999999999"})
        EXPECT_FALSE(ReadHitCondition(wrong)) << wrong;
}

TEST(DapValues, LogMessagesSplitIntoTextAndExpressions) {
    std::string why;
    // Doubled braces stand for single ones and do not split the text, so everything after [pc]
    // comes out as one piece. The square brackets stay in the expression.
    const auto pieces = ReadLogMessage("A={a} at {[pc]}, {{not}} }}", why);
    ASSERT_TRUE(pieces) << why;
    std::vector<std::pair<std::string, bool>> read;
    for (const MessagePiece& piece : *pieces)
        read.emplace_back(piece.text, piece.expression);
    EXPECT_EQ(read, (std::vector<std::pair<std::string, bool>>{
                        {"A=", false}, {"a", true}, {" at ", false}, {"[pc]", true}, {", {not} }", false}}));
    // Positions count from 1: in "x {a" the brace is the third character. A second opening brace
    // inside an expression leaves the first one unclosed, so that is the one reported.
    for (const auto& [wrong, problem] :
         std::vector<std::pair<const char*, const char*>>{{"x {a", "the brace at 3 is not closed"},
                                                          {"{a {b}}", "the brace at 1 is not closed"},
                                                          {"a } b", "the brace at 3 closes nothing"},
                                                          {"{ }", "the braces at 1 hold no expression"}}) {
        EXPECT_FALSE(ReadLogMessage(wrong, why)) << wrong;
        EXPECT_EQ(why, problem);
    }
}

TEST(DapValues, TheNearestLabelBelowAnAddress) {
    const SymbolTable symbols({{0x0200, "START"}, {0x0200, "MAIN"}, {0x0210, "LOOP"}});
    // At an address with two names, the one the listing shows.
    const std::string first = symbols.SymbolText(0x0200, 0);
    // Either name will do here; the checks below compare with whichever was given.
    EXPECT_TRUE(first == "START" || first == "MAIN") << first;
    EXPECT_EQ(NearestLabel(symbols, 0x0200), first);
    // LOOP is only one byte above 0x020F, but a label counts only at or below the address, so the
    // offset runs from 0x0200.
    EXPECT_EQ(NearestLabel(symbols, 0x020F), first + "+$0F");
    EXPECT_EQ(NearestLabel(symbols, 0x0213), "LOOP+$03");
    // An offset of 0x100 is the furthest still named, and it takes four digits instead of two. One
    // byte further, 0x0311, gives an empty text, as does an address below the first label.
    EXPECT_EQ(NearestLabel(symbols, 0x0310), "LOOP+$0100");
    EXPECT_EQ(NearestLabel(symbols, 0x0311), "");
    EXPECT_EQ(NearestLabel(symbols, 0x01FF), "");
}

} // namespace
} // namespace corvel::dap
