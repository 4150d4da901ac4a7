// The notices' writes that never wait.
#include "corvel/host/notice_stream.h"

#include <cerrno>
#include <climits>
#include <poll.h>
#include <unistd.h>

namespace corvel {

void NoticeStream::Post(const std::string& line) {
    if (waiting.size() >= BacklogLines) {
        ++leftOut;
    } else {
        waiting.push_back("corvel: " + line.substr(0, LineLimit) + "\n");
    }
    Flush();
}

void NoticeStream::Flush() {
    while (!waiting.empty() && WriteFront()) {
    }
    // Told once the lines before it are out, so the count comes where the lines were missed.
    if (waiting.empty() && leftOut != 0) {
        waiting.push_back("corvel: " + std::to_string(leftOut) + " more notice" +
                          (leftOut == 1 ? " was" : "s were") + " left out while this output was not read\n");
        leftOut = 0;
        while (!waiting.empty() && WriteFront()) {
        }
    }
}

bool NoticeStream::WriteFront() {
    // A pipe or a terminal that reports room takes a write of a page at once (a pipe a whole one,
    // since PIPE_BUF is a page); a file or a socket reports room while it has some.
    pollfd ready{descriptor, POLLOUT, 0};
    if (descriptor < 0 || ::poll(&ready, 1, 0) != 1 || (ready.revents & POLLOUT) == 0) return false;
    std::string& front = waiting.front();
    const std::size_t size = front.size() < PIPE_BUF ? front.size() : PIPE_BUF;
    ssize_t written = ::write(descriptor, front.data(), size);
    if (written < 0 && errno == EINTR) written = ::write(descriptor, front.data(), size);
    if (written <= 0) {
        // A descriptor that refuses (closed, a full disk) loses the line rather than keep it.
        if (written < 0 && errno != EAGAIN && errno != EWOULDBLOCK) waiting.pop_front();
        return false;
    }
    if (static_cast<std::size_t>(written) == front.size())
        waiting.pop_front();
    else
        front.erase(0, static_cast<std::size_t>(written));
    return true;
}

} // namespace corvel
