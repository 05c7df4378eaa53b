#include "logs/append_log_line.h"

#include "common/text.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

EInOutError::EInOutError(int errorCode, const std::string& message)
    : std::runtime_error(message), errorCode_(errorCode) {}

EInOutError EInOutError::FromCode(int errorCode, std::u16string_view fileName) {
    switch (errorCode) {
    case 2:
        return EInOutError(2, "The specified file was not found");
    case 3:
        return EInOutError(3, "Invalid file name - " + ToUtf8(fileName));
    case 4:
        return EInOutError(4, "Too many open files");
    case 5:
        return EInOutError(5, "File access denied");
    default:
        return EInOutError(errorCode, "I/O error " + std::to_string(errorCode));
    }
}

EInOutError EInOutError::FromErrno(int err, std::u16string_view fileName) {
    // The codes are those a user of the program knows from its messages; an
    // errno without a counterpart keeps its own number.
    switch (err) {
    case ENOENT:
        return FromCode(2, fileName);
    case ENOTDIR:
    case ENAMETOOLONG:
        return FromCode(3, fileName);
    case EMFILE:
    case ENFILE:
        return FromCode(4, fileName);
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
        return FromCode(5, fileName);
    case ENOSPC:
    case EDQUOT:
        return FromCode(112, fileName); // disk full
    case EIO:
        // errno 5 would read "File access denied"; a device error it is.
        return FromCode(1117, fileName);
    default:
        return FromCode(err, fileName);
    }
}

namespace {

// Locking. Every call holds an exclusive, non-blocking flock on the log from
// just after the open until the close. It is not what keeps lines whole: the
// bytes of a call go out in one write() on a descriptor opened with O_APPEND,
// and on a local file system the kernel finds the end and writes under the
// file's own lock, so lines of two writers never interleave. The lock guards
// what the writer does around that write. After a failed write the file is
// cut back to the length read once the lock was taken, and a file the call
// created is removed again; without the lock, another writer (a second copy
// of the program, or a tool that locks the same way) could append its line
// between our partial bytes and the cut, and the cut or the removal would take
// its line with ours. While the lock is held such a writer fails with code 32
// and tries again later. The lock also gives the sharing rule: a program that
// holds the log exclusively makes the call fail with code 32 rather than
// write into its file. It never blocks, so the user-interface thread never
// waits; flock is advisory, so readers and writers that do not lock are
// neither hindered nor kept out.
constexpr int kSharingViolation = 32;
// Opens of one call when the name keeps leading to a file that is gone.
constexpr int kOpenAttempts = 3;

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

// Opens the log for appending; sets created when this call made the file.
// The append open doubles as the existence test: it fails with ENOENT exactly
// when no file of that name exists, and a folder of that name is refused with
// EISDIR. An existing log, the usual case, so costs one call, not two.
int OpenLog(const char* path, std::u16string_view fileName, bool& created) {
    created = false;
    constexpr int appendFlags = O_WRONLY | O_APPEND | O_CLOEXEC | O_NOCTTY;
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

// Removes the file this call created, so that the next call creates it anew
// with its header; only while the name still leads to it, since someone may
// have moved it away and put another file in its place.
void RemoveCreated(int fd, const char* path) {
    struct stat ours, named;
    if (::fstat(fd, &ours) == 0 && ::stat(path, &named) == 0 && ours.st_dev == named.st_dev &&
        ours.st_ino == named.st_ino) {
        ::unlink(path);
    }
}

// Latin-1 bytes of text, CR LF added, appended to out.
void AppendLatin1Line(std::string& out, std::u16string_view text) {
    AppendLatin1(out, text);
    out.append("\r\n", 2);
}

} // namespace

void AppendLogLine(std::u16string_view FileName, std::optional<std::u16string_view> Header,
                   std::u16string_view Line) {
    // A NUL would cut the name short and send the line to another file.
    if (FileName.size() > MaxLogFileNameLength || FileName.find(u'\0') != FileName.npos) {
        throw EInOutError::FromCode(3, FileName);
    }
    const std::string path = ToUtf8(FileName);

    // The name may lead to a file that is gone once the lock is ours: removed,
    // or taken back by a writer whose first write failed. Writing into it would
    // lose the line, so the name is opened again.
    for (int attempt = 1;; ++attempt) {
        bool created = false;
        FdGuard fd(OpenLog(path.c_str(), FileName, created));
        // See the note on locking above.
        if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
            const int err = errno;
            // A file held by another writer is in its hands, even one this call made.
            if (err == EWOULDBLOCK) {
                throw EInOutError::FromCode(kSharingViolation, FileName);
            }
            if (created) {
                RemoveCreated(fd.get(), path.c_str());
            }
            throw EInOutError::FromErrno(err, FileName);
        }
        struct stat before;
        if (::fstat(fd.get(), &before) != 0) {
            throw EInOutError::FromErrno(errno, FileName);
        }
        // A file system that shows no links even for a live file gets the line
        // on the last attempt.
        if (before.st_nlink == 0 && attempt < kOpenAttempts) {
            continue;
        }

        // Header and line go out in one write, so a reader never sees the header alone.
        std::string bytes;
        bytes.reserve((created && Header ? Header->size() + 2 : 0) + Line.size() + 2);
        if (created && Header) {
            AppendLatin1Line(bytes, *Header);
        }
        AppendLatin1Line(bytes, Line);
        size_t written = 0;
        if (const int err = WriteAll(fd.get(), bytes.data(), bytes.size(), written); err != 0) {
            // Put the file back as the call found it.
            if (written > 0) {
                // A cut that fails leaves the bytes; the error raised is the write's.
                const int cut = ::ftruncate(fd.get(), before.st_size);
                static_cast<void>(cut);
            }
            if (created) {
                RemoveCreated(fd.get(), path.c_str());
            }
            throw EInOutError::FromErrno(err, FileName);
        }

        // Linux releases the descriptor even when close reports EINTR. A failure
        // reported only here (network file systems) may leave the bytes behind:
        // the lock goes with the descriptor, so they cannot be cut off safely.
        if (::close(fd.release()) != 0 && errno != EINTR) {
            throw EInOutError::FromErrno(errno, FileName);
        }
        return;
    }
}
