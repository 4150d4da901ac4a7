// The debug adapter's message reader on what a client might send: the input cut into pieces (the
// first byte chooses their size) and fed one at a time. Whatever the bytes, the reader never holds
// more than a header, a body and one piece; every message it gives is a JSON object that frames
// and reads back the same, or comes with the reason it was refused; once broken it gives nothing
// and holds nothing. The same bytes fed whole give the same messages.
#include "corvel/dap/message_reader.h"
#include "fuzz_support.h"

#include <vector>

namespace {

using namespace corvel;
using dap::MessageReader;

struct Outcome {
    std::vector<std::string> messages; // each message's JSON, or "!" and its error
    bool broken = false;
};

Outcome ReadAll(std::string_view input, std::size_t piece) {
    Outcome outcome;
    MessageReader reader;
    for (std::size_t at = 0; at < input.size(); at += piece) {
        const std::string_view part = input.substr(at, piece);
        reader.Feed(part);
        fuzz::Check(reader.Buffered() <=
                        MessageReader::HeaderLimit + MessageReader::ContentLimit + part.size(),
                    "the reader holds no more than a header, a body and a piece");
        while (auto read = reader.Next()) {
            if (!read->message) {
                fuzz::Check(!read->error.empty(), "a refused message says why");
                outcome.messages.push_back("!" + read->error);
                continue;
            }
            fuzz::Check(read->message->is_object(), "a message is an object");
            MessageReader again;
            again.Feed(dap::Frame(*read->message));
            const auto back = again.Next();
            fuzz::Check(back && back->message && *back->message == *read->message,
                        "a message framed again reads back the same");
            outcome.messages.push_back(read->message->dump());
        }
        if (reader.Broken()) {
            fuzz::Check(!reader.BrokenReason().empty() && reader.Buffered() == 0 && !reader.Next(),
                        "a broken stream says why, holds nothing and gives nothing");
            outcome.broken = true;
        }
    }
    return outcome;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::size_t piece = 1 + data[0] % 64;
    const std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);
    const Outcome pieces = ReadAll(input, piece);
    const Outcome whole = ReadAll(input, input.size() + 1);
    fuzz::Check(pieces.messages == whole.messages && pieces.broken == whole.broken,
                "pieces of any size read as the whole");
    return 0;
}
