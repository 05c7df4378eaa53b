#include "tools/irigcheck/log_input.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool IsNullDevice(const struct stat& info) {
    struct stat null {};
    return S_ISCHR(info.st_mode) && ::stat("/dev/null", &null) == 0 && S_ISCHR(null.st_mode) &&
           info.st_rdev == null.st_rdev;
}

// Why a file of this kind is no log to read; empty for a regular file.
std::optional<std::string> KindProblem(const struct stat& info) {
    if (S_ISREG(info.st_mode) || IsNullDevice(info)) {
        return std::nullopt;
    }
    if (S_ISDIR(info.st_mode)) {
        return "is a directory";
    }
    if (S_ISFIFO(info.st_mode)) {
        return "is a FIFO, not a regular file";
    }
    if (S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode)) {
        return "is a device, not a regular file";
    }
    if (S_ISSOCK(info.st_mode)) {
        return "is a socket, not a regular file";
    }
    return "is not a regular file";
}

} // namespace

TLogInput::TLogInput(const std::filesystem::path& path) {
    // Looked at before the open: a socket cannot be opened at all, and the
    // reason is clearer than the open's error.
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        problem_ = std::strerror(errno);
        return;
    }
    if (auto problem = KindProblem(info)) {
        problem_ = std::move(*problem);
        return;
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        problem_ = std::strerror(errno);
        return;
    }
    if (::fstat(fd, &info) != 0) {
        problem_ = "cannot be examined";
    } else if (auto problem = KindProblem(info)) {
        problem_ = std::move(*problem);
    }
    if (!problem_.empty()) {
        ::close(fd);
        return;
    }
    fd_ = fd;
}

TLogInput::~TLogInput() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

ssize_t TLogInput::Read(char* into, size_t size) {
    for (;;) {
        const ssize_t got = ::read(fd_, into, size);
        if (got >= 0 || errno != EINTR) {
            return got;
        }
    }
}

ssize_t TLogInput::ReadFull(char* into, size_t size) {
    size_t done = 0;
    while (done < size) {
        const ssize_t got = Read(into + done, size - done);
        if (got < 0) {
            return -1;
        }
        if (got == 0) {
            break;
        }
        done += static_cast<size_t>(got);
    }
    return static_cast<ssize_t>(done);
}
