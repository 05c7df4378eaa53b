#include "logs/log_file_append.h"

#include "common/text.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <fcntl.h>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_set>

namespace {

// Locking. Every call holds an exclusive, non-blocking flock on the log from
// just after the open until the close. It is not what keeps lines whole: the
// bytes of a call go out in one write() on a descriptor opened with O_APPEND,
// and on a local file system the kernel finds the end and writes under the
// file's own lock, so lines of two writers never interleave. The lock guards
// what the writer does after a write fails: the file is cut back to where the
// call's bytes began, and a file the call created is removed again. Without
// the lock, another writer (a second copy of the program, or a tool that locks
// the same way) could append its line behind our partial bytes before the cut,
// and the cut or the removal would take its line with ours. While the lock is
// held such a writer fails with code 32 and tries again later. The lock also
// gives the sharing rule: a program that holds the log exclusively makes the
// call fail with code 32 rather than write into its file. It never blocks, so
// the user-interface thread never waits; flock is advisory, so readers, and
// writers that do not lock, are neither hindered nor kept out.
constexpr int kSharingViolation = 32;

// Closes the descriptor unless the call closed it itself.
class FdGuard {
public:
    explicit FdGuard(int fd) : fd_(fd) {}
    ~FdGuard() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    FdGuard(const FdGuard&) = delete;
    FdGuard& operator=(const FdGuard&) = delete;

    int get() const { return fd_; }
    int release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }

private:
    int fd_;
};

// Opens the log for appending, with read access for a look at its last line;
// sets created when this call made the file.
// The append open doubles as the existence test: it fails with ENOENT exactly
// when no file of that name exists, and a folder of that name is refused with
// EISDIR. An existing log, the usual case, so costs one call, not two.
int OpenLog(const char* path, std::u16string_view fileName, bool& created) {
    created = false;
    constexpr int appendFlags = O_RDWR | O_APPEND | O_CLOEXEC | O_NOCTTY;
    int fd = ::open(path, appendFlags);
    if (fd >= 0) {
        return fd;
    }
    if (errno != ENOENT) {
        throw EInOutError::FromErrno(errno, fileName);
    }
    fd = ::open(path, appendFlags | O_CREAT | O_EXCL, 0666);
    if (fd >= 0) {
        created = true;
        return fd;
    }
    if (errno == ENOENT) {
        throw EInOutError::FromCode(3, fileName); // the folder is missing
    }
    if (errno != EEXIST) {
        throw EInOutError::FromErrno(errno, fileName);
    }
    // Made by someone else in the meantime: append to it, without a header.
    fd = ::open(path, appendFlags);
    if (fd < 0) {
        throw EInOutError::FromErrno(errno, fileName); // and gone again: code 2
    }
    return fd;
}

// Writes all of data; on failure returns the errno and leaves in written how
// many bytes went out before it.
int WriteAll(int fd, const char* data, size_t size, size_t& written) {
    written = 0;
    while (written < size) {
        const ssize_t n = ::write(fd, data + written, size - written);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return errno;
        }
        if (n == 0) {
            return ENOSPC;
        }
        written += static_cast<size_t>(n);
    }
    return 0;
}

// Cuts off the bytes of this call that reached the file. With O_APPEND the
// offset after a write is the end of what it wrote, so they begin written
// bytes before it; under the lock no other writer has added anything behind
// them. A cut that fails leaves them: the error raised is the write's.
void CutBack(int fd, size_t written) {
    const off_t end = ::lseek(fd, 0, SEEK_CUR);
    if (end >= static_cast<off_t>(written)) {
        const int cut = ::ftruncate(fd, end - static_cast<off_t>(written));
        static_cast<void>(cut);
    }
}

// Removes the file this call created, so that the next call creates it anew
// with its header; only while the name still leads to it, since someone may
// have moved it away and put another file in its place. A writer that opened
// the file just before and takes the lock just after the removal writes into
// a file no name leads to; that needs two writers on one log, a full disk,
// and that writer's open and lock to fall on either side of these few calls.
void RemoveCreated(int fd, const char* path) {
    struct stat ours, named;
    if (::fstat(fd, &ours) == 0 && ::stat(path, &named) == 0 && ours.st_dev == named.st_dev &&
        ours.st_ino == named.st_ino) {
        ::unlink(path);
    }
}

// Longest tail a cut append can leave: part of one line, and no line the
// program writes comes near this. A longer tail without a line end is not one
// of ours and is left alone.
constexpr off_t kMaxCutTail = 64 * 1024;

// A log that does not end in CR LF ends in part of a line: a writer was killed
// in the middle of its write(), which the kernel may cut short at any page
// boundary. That part never counted as written, since its call never returned,
// so it is cut off and the next line begins a line of its own. Runs under the
// lock. Returns true when nothing is left, so the file still owes its header.
bool CutPartialLine(int fd) {
    const off_t size = ::lseek(fd, 0, SEEK_END);
    if (size <= 0) {
        return false;
    }
    std::array<char, 4096> block;
    if (size >= 2 && ::pread(fd, block.data(), 2, size - 2) == 2 && block[0] == '\r' &&
        block[1] == '\n') {
        return false; // the usual case: the last line is whole
    }
    const off_t floor = std::max<off_t>(0, size - kMaxCutTail);
    // Steps back one block at a time; the blocks overlap by one byte, so a
    // CR LF across their border is found.
    for (off_t end = size; end > floor;) {
        const off_t start = std::max<off_t>(floor, end - static_cast<off_t>(block.size()));
        const auto length = static_cast<size_t>(end - start);
        if (::pread(fd, block.data(), length, start) != static_cast<ssize_t>(length)) {
            return false; // cannot tell: leave the file as it is
        }
        for (size_t i = length - 1; i > 0; --i) {
            if (block[i - 1] == '\r' && block[i] == '\n') {
                const off_t lineEnd = start + static_cast<off_t>(i) + 1;
                if (lineEnd != size) {
                    // A cut that fails leaves the tail, as a read that fails does.
                    [[maybe_unused]] const int cut = ::ftruncate(fd, lineEnd);
                }
                return false;
            }
        }
        if (start == floor) {
            break;
        }
        end = start + 1;
    }
    if (floor > 0) {
        return false;
    }
    return ::ftruncate(fd, 0) == 0;
}

// The logs this process has appended to. Each ends in the line end of its
// last write, so only the first append of a run needs the look at the end:
// a line cut off by a kill is repaired by the next run's first append, while
// the appends after it cost no more than before. The window and the service
// append from one thread; the lock is for any other caller.
class TLogsEndingWhole {
public:
    bool Contains(const std::string& path) {
        const std::lock_guard lock(mutex_);
        return paths_.contains(path);
    }
    void Add(const std::string& path) {
        const std::lock_guard lock(mutex_);
        if (paths_.size() >= kMaxRemembered) {
            paths_.clear(); // old hours' logs; a forgotten one is looked at again
        }
        paths_.insert(path);
    }

private:
    static constexpr size_t kMaxRemembered = 256;
    std::mutex mutex_;
    std::unordered_set<std::string> paths_;
};

TLogsEndingWhole& LogsEndingWhole() {
    static TLogsEndingWhole logs;
    return logs;
}

} // namespace

void EncodeLogLine(std::string& out, std::u16string_view line) {
    AppendLatin1(out, line);
    out.append("\r\n", 2);
}

void AppendLineBytes(const TLogFile& file, std::optional<std::u16string_view> header,
                     std::string_view lineBytes) {
    const std::u16string& name = file.Name();
    if (!file.NameIsValid()) {
        throw EInOutError::FromCode(3, name);
    }
    const char* path = file.Path().c_str();
    bool created = false;
    FdGuard fd(OpenLog(path, name, created));

    // See the note on locking above.
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
        const int err = errno;
        // A file held by another writer is in its hands, even one this call made.
        if (err == EWOULDBLOCK) {
            throw EInOutError::FromCode(kSharingViolation, name);
        }
        if (created) {
            RemoveCreated(fd.get(), path);
        }
        throw EInOutError::FromErrno(err, name);
    }

    if (!created && !LogsEndingWhole().Contains(file.Path()) && CutPartialLine(fd.get())) {
        created = true; // emptied: it gets its header, and is removed again if the write fails
    }

    // Header and lines go out in one write, so a reader never sees the header alone.
    std::string withHeader;
    std::string_view bytes = lineBytes;
    if (created && header) {
        withHeader.reserve(header->size() + 2 + lineBytes.size());
        EncodeLogLine(withHeader, *header);
        withHeader.append(lineBytes);
        bytes = withHeader;
    }
    size_t written = 0;
    if (const int err = WriteAll(fd.get(), bytes.data(), bytes.size(), written); err != 0) {
        if (written > 0) {
            CutBack(fd.get(), written);
        }
        if (created) {
            RemoveCreated(fd.get(), path);
        }
        throw EInOutError::FromErrno(err, name);
    }

    // Linux releases the descriptor even when close reports EINTR. A failure
    // reported only here (network file systems) may leave the bytes behind:
    // the lock goes with the descriptor, so they cannot be cut off safely.
    if (::close(fd.release()) != 0 && errno != EINTR) {
        throw EInOutError::FromErrno(errno, name);
    }
    LogsEndingWhole().Add(file.Path());
}
