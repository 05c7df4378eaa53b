#include "tools/irigsim/fd_writer.h"

#include "tools/irigsim/stop_request.h"

#include <algorithm>
#include <cerrno>
#include <poll.h>
#include <unistd.h>

namespace {

constexpr std::chrono::milliseconds kPollSlice{100};

} // namespace

EWriteResult WriteAll(int fd, std::string_view bytes, std::optional<Deadline> deadline) {
    while (!bytes.empty()) {
        if (StopRequested()) {
            return EWriteResult::Stopped;
        }
        auto wait = kPollSlice;
        if (deadline) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                *deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) {
                return EWriteResult::TimedOut;
            }
            wait = std::min(wait, left);
        }
        pollfd p{fd, POLLOUT, 0};
        const int ready = poll(&p, 1, static_cast<int>(wait.count()));
        if (ready < 0 && errno != EINTR) {
            return EWriteResult::Failed;
        }
        if (ready <= 0) {
            continue;
        }
        const ssize_t written = write(fd, bytes.data(), bytes.size());
        if (written > 0) {
            bytes.remove_prefix(static_cast<size_t>(written));
        } else if (written < 0 && errno == EPIPE) {
            return EWriteResult::Closed;
        } else if (written < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
            return EWriteResult::Failed;
        }
    }
    return EWriteResult::Written;
}
