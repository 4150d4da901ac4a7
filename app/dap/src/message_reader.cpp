// The framing reader.
#include "corvel/dap/message_reader.h"

#include <algorithm>
#include <charconv>

namespace corvel::dap {

namespace {

// The blank line that ends a header; its four bytes count toward HeaderLimit too.
constexpr std::string_view HeaderEnd = "\r\n\r\n";

// Folds ASCII letters only, whatever the locale, so "content-length" matches. Sizes are compared
// first, which keeps std::equal from reading past the end of b.
bool SameLetters(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               const auto lower = [](char c) {
                   return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
               };
               return lower(x) == lower(y);
           });
}

std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

// How deeply the JSON text nests objects and arrays, strings skipped; stops counting past `limit`.
int NestingDepth(std::string_view text, int limit) {
    // May fall below zero on stray closing brackets; deepest then stays as it was, and the parse
    // is left to reject the text.
    int depth = 0;
    int deepest = 0;
    bool inString = false;
    bool escaped = false;
    for (const char c : text) {
        if (inString) {
            // The character after a backslash is skipped, so an escaped quote does not end the
            // string.
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '{' || c == '[') {
            deepest = std::max(deepest, ++depth);
            // With a limit of 1, "[[" returns 2 at the second bracket, enough for the caller's
            // test, and the rest is not scanned.
            if (deepest > limit) return deepest;
        } else if (c == '}' || c == ']') {
            --depth;
        }
    }
    return deepest;
}

} // namespace

void MessageReader::Feed(std::string_view bytes) {
    if (Broken()) return;
    // What was read goes before the buffer grows.
    if (start > 0) {
        buffer.erase(0, start);
        start = 0;
    }
    buffer.append(bytes);
}

// Gives up on the stream: once the framing is lost, nothing marks where the next message starts.
// Feed and Next do nothing on a broken reader.
void MessageReader::Break(std::string reason) {
    brokenReason = std::move(reason);
    buffer.clear();
    start = 0;
    bodyLength.reset();
}

// On true, start stands at the body and bodyLength is set. False means either that more bytes are
// needed or that Break was called.
bool MessageReader::ReadHeader() {
    const std::string_view unread = std::string_view(buffer).substr(start);
    const std::size_t end = unread.find(HeaderEnd);
    if (end == std::string_view::npos) {
        if (unread.size() >= HeaderLimit)
            Break("a message header is longer than " + std::to_string(HeaderLimit) + " bytes");
        return false;
    }
    // A long header can arrive whole in one Feed, so the limit is tested again when its end is
    // found.
    if (end + HeaderEnd.size() > HeaderLimit) {
        Break("a message header is longer than " + std::to_string(HeaderLimit) + " bytes");
        return false;
    }
    std::string_view header = unread.substr(0, end);
    std::optional<std::size_t> length;
    while (!header.empty()) {
        // The last line has no line end of its own left, so find gives npos and min turns it into
        // the rest of the header.
        const std::size_t lineEnd = std::min(header.find("\r\n"), header.size());
        const std::string_view line = header.substr(0, lineEnd);
        header.remove_prefix(std::min(lineEnd + 2, header.size()));
        const std::size_t colon = line.find(':');
        if (colon == std::string_view::npos || !SameLetters(Trimmed(line.substr(0, colon)), "Content-Length"))
            continue; // other fields (Content-Type) say nothing the reader needs
        const std::string_view value = Trimmed(line.substr(colon + 1));
        std::size_t number = 0;
        const auto [stop, error] = std::from_chars(value.data(), value.data() + value.size(), number);
        // The number must fill the whole value: "12x" stops at the x and is refused, as are signs
        // and an empty value.
        if (value.empty() || error != std::errc() || stop != value.data() + value.size()) {
            if (error == std::errc::result_out_of_range)
                Break("a message is larger than the " + std::to_string(ContentLimit) + " bytes one may be");
            else
                Break("the Content-Length of a message is not a number: " + std::string(value.substr(0, 40)));
            return false;
        }
        // Refused before the body is awaited, so the buffer does not fill up for it.
        if (number > ContentLimit) {
            Break("a message of " + std::to_string(number) + " bytes is larger than the " +
                  std::to_string(ContentLimit) + " bytes one may be");
            return false;
        }
        // If the field is repeated, the last one counts.
        length = number;
    }
    if (!length) {
        Break("a message header has no Content-Length");
        return false;
    }
    start += end + HeaderEnd.size();
    bodyLength = length;
    return true;
}

// Gives one message a call, so call it until it returns nothing; a Feed may have brought several.
std::optional<ReadMessage> MessageReader::Next() {
    if (Broken()) return std::nullopt;
    if (!bodyLength && !ReadHeader()) return std::nullopt;
    // bodyLength stays set while the body is incomplete, so the next call does not look for a
    // header again.
    if (buffer.size() - start < *bodyLength) return std::nullopt;
    const std::string_view body = std::string_view(buffer).substr(start, *bodyLength);
    // The body is consumed before it is judged: a bad one yields an error for that message alone,
    // and the next header is still found.
    start += *bodyLength;
    bodyLength.reset();
    ReadMessage read;
    if (NestingDepth(body, DepthLimit) > DepthLimit) {
        read.error = "a message nests objects and arrays more than " + std::to_string(DepthLimit) + " deep";
        return read;
    }
    nlohmann::json parsed = nlohmann::json::parse(body, nullptr, false);
    if (parsed.is_discarded())
        read.error = "a message is not JSON";
    else if (!parsed.is_object())
        read.error = "a message is not a JSON object";
    else
        read.message = std::move(parsed);
    return read;
}

std::string Frame(const nlohmann::json& message) {
    // Invalid UTF-8 is replaced instead of throwing. The length is taken from the dumped text,
    // since the protocol counts bytes, not characters.
    const std::string body = message.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    return "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

} // namespace corvel::dap
