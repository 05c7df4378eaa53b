#include "logs/append_log_line.h"

#include "common/text.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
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

void WriteAll(int fd, const char* data, size_t size, std::u16string_view fileName) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw EInOutError::FromErrno(errno, fileName);
        }
        if (n == 0) {
            throw EInOutError::FromErrno(ENOSPC, fileName);
        }
        data += n;
        size -= static_cast<size_t>(n);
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

    bool created = false;
    FdGuard fd(OpenLog(path.c_str(), FileName, created));

    // Other writers are kept out while the file is open; readers are not.
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
        if (errno == EWOULDBLOCK) {
            throw EInOutError::FromCode(kSharingViolation, FileName);
        }
        throw EInOutError::FromErrno(errno, FileName);
    }

    // Header and line go out in one write, so a reader never sees the header alone.
    std::string bytes;
    bytes.reserve((created && Header ? Header->size() + 2 : 0) + Line.size() + 2);
    if (created && Header) {
        AppendLatin1Line(bytes, *Header);
    }
    AppendLatin1Line(bytes, Line);
    WriteAll(fd.get(), bytes.data(), bytes.size(), FileName);

    // Linux releases the descriptor even when close reports EINTR.
    if (::close(fd.release()) != 0 && errno != EINTR) {
        throw EInOutError::FromErrno(errno, FileName);
    }
}
