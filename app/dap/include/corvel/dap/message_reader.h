// The Debug Adapter Protocol's framing, as the client sends it: a header of "Name: value" lines
// ending in CR LF, a blank line, then exactly Content-Length bytes of JSON. The reader takes bytes
// as they arrive, in pieces of any size, and gives whole messages; it never holds more than one
// header and one body of at most ContentLimit bytes besides the piece fed last.
//
// What can go wrong, and what follows:
//   - a body that is not JSON, not an object, or nested too deeply: that message is refused with a
//     reason, the stream goes on (its length was known);
//   - a header without a Content-Length, with one that is no number, one larger than ContentLimit,
//     or a header section longer than HeaderLimit: where the next message starts is lost, so the
//     stream is broken and the session must end (Broken()).
#pragma once

#include <cstddef>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace corvel::dap {

struct ReadMessage {
    std::optional<nlohmann::json> message; // a JSON object
    std::string error;                     // why the message was refused, when it was
};

class MessageReader {
public:
    // The longest header section, its blank line included.
    static constexpr std::size_t HeaderLimit = 8192;
    // The largest body: far more than any request needs (a writeMemory of all 64 KB is about 90 KB).
    static constexpr std::size_t ContentLimit = 4 << 20;
    // Objects and arrays nested deeper than this are refused unread.
    static constexpr int DepthLimit = 64;

    // Adds bytes that arrived; nothing once the stream is broken.
    void Feed(std::string_view bytes);
    // The next whole message, if one is complete.
    std::optional<ReadMessage> Next();
    // The framing was lost: no message follows. BrokenReason() says why.
    bool Broken() const { return !brokenReason.empty(); }
    const std::string& BrokenReason() const { return brokenReason; }
    // Bytes held: a header being read, a body being gathered and what followed it.
    std::size_t Buffered() const { return buffer.size() - start; }

private:
    // Reads the header at `start` once it is complete; false while it is not (or on a fault).
    bool ReadHeader();
    void Break(std::string reason);

    std::string buffer;
    std::size_t start = 0;                 // where unread bytes begin
    std::optional<std::size_t> bodyLength; // the header was read: the body's length
    std::string brokenReason;
};

// The text of `message` as one frame to send: its header and its JSON (invalid UTF-8 replaced).
std::string Frame(const nlohmann::json& message);

} // namespace corvel::dap
