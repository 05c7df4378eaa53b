#pragma once
// A log opened for reading: a regular file only, so that a FIFO, a device or
// a socket given by mistake is refused at once with a reason instead of
// blocking in open or being read without end. The null device is the one
// exception: it reads as an empty file. Opened without blocking, and looked
// at again once open, so that a file swapped for another kind in between
// does not slip through.

#include <cstddef>
#include <filesystem>
#include <string>
#include <sys/types.h>

class TLogInput {
public:
    explicit TLogInput(const std::filesystem::path& path);
    ~TLogInput();
    TLogInput(const TLogInput&) = delete;
    TLogInput& operator=(const TLogInput&) = delete;

    bool Open() const { return fd_ >= 0; }
    // Why the log cannot be read, when it is not open.
    const std::string& Problem() const { return problem_; }

    // Up to `size` bytes: 0 at the end, -1 on a read error (errno says which).
    ssize_t Read(char* into, size_t size);
    // As many bytes as fill `size` or reach the end; -1 on a read error.
    ssize_t ReadFull(char* into, size_t size);

private:
    int fd_ = -1;
    std::string problem_;
};
