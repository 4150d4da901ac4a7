// The user's notices on standard error (a bridge's pseudo-terminal, a client come or gone), written
// without ever holding the machine: standard error may be a pipe nobody drains (a pager that was
// paused, a launcher's pipe), and a write that waits there would stop the machine with it.
#pragma once

#include <cstddef>
#include <deque>
#include <string>

namespace corvel {

// Lines written to a descriptor only when it takes them at once. Lines it does not take wait in
// order, at most BacklogLines of them; those past that are counted, and the count is told in a line
// of its own once the descriptor takes lines again. Each line goes out as "corvel: LINE\n".
class NoticeStream {
public:
    static constexpr std::size_t BacklogLines = 64;
    // The longest line written; a longer one is cut (no notice comes near it).
    static constexpr std::size_t LineLimit = 1024;

    explicit NoticeStream(int outputDescriptor) : descriptor(outputDescriptor) {}
    // The waiting lines get a last chance, without waiting either.
    ~NoticeStream() { Flush(); }
    NoticeStream(const NoticeStream&) = delete;
    NoticeStream& operator=(const NoticeStream&) = delete;

    // Writes to another descriptor from now on.
    void SetDescriptor(int newDescriptor) { descriptor = newDescriptor; }
    // Adds `line` after those waiting and writes what the descriptor takes now.
    void Post(const std::string& line);
    // Writes what waits, as far as the descriptor takes it now.
    void Flush();
    // Lines waiting, and lines left out since the last count was told.
    std::size_t Waiting() const { return waiting.size(); }
    std::size_t LeftOut() const { return leftOut; }

private:
    // Writes the front of `waiting` (or of its rest) if the descriptor takes bytes now; false when
    // it took nothing.
    bool WriteFront();

    int descriptor;
    std::deque<std::string> waiting; // whole lines with their ends, the first perhaps begun
    std::size_t leftOut = 0;
};

} // namespace corvel
