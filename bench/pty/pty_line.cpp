#include "bench/pty/pty_line.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <system_error>
#include <termios.h>
#include <unistd.h>

namespace {

[[noreturn]] void Fail(const char* what) {
    throw std::system_error(errno, std::generic_category(), what);
}

void MakeRaw(int fd) {
    termios settings{};
    if (tcgetattr(fd, &settings) != 0) {
        Fail("tcgetattr");
    }
    cfmakeraw(&settings);
    if (tcsetattr(fd, TCSANOW, &settings) != 0) {
        Fail("tcsetattr");
    }
}

} // namespace

PtyLine::PtyLine() {
    std::array<char, 128> name{};
    if (openpty(&master_, &slave_, name.data(), nullptr, nullptr) != 0) {
        Fail("openpty");
    }
    slavePath_ = name.data();
    try {
        MakeRaw(slave_);
        MakeRaw(master_);
        // Non-blocking, so that a stop request is noticed while the reader stalls.
        const int flags = fcntl(master_, F_GETFL);
        if (flags < 0 || fcntl(master_, F_SETFL, flags | O_NONBLOCK) != 0) {
            Fail("fcntl");
        }
        fcntl(master_, F_SETFD, FD_CLOEXEC);
        fcntl(slave_, F_SETFD, FD_CLOEXEC);
    } catch (...) {
        close(master_);
        close(slave_);
        throw;
    }
}

PtyLine::~PtyLine() {
    close(master_);
    close(slave_);
}

bool PtyLine::Send(std::string_view bytes, const std::atomic<bool>& stop) {
    // The kernel takes what fits in the line's buffer; asking for more costs nothing.
    constexpr size_t MaxWrite = 64 * 1024;
    while (!bytes.empty()) {
        if (stop.load(std::memory_order_relaxed)) {
            return false;
        }
        const ssize_t n = write(master_, bytes.data(), std::min(bytes.size(), MaxWrite));
        if (n > 0) {
            bytes.remove_prefix(static_cast<size_t>(n));
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EINTR) {
            Fail("write to the pseudo-terminal");
        }
        pollfd writable{master_, POLLOUT, 0};
        poll(&writable, 1, 100);
    }
    return true;
}
