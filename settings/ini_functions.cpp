#include "settings/ini_functions.h"

#include "settings/ini_document.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// A settings file larger than this is taken as unreadable rather than loaded.
constexpr off_t MaxSettingsFileSize = 256 * 1024 * 1024;

// Symbolic links followed before a path counts as a loop.
constexpr int MaxLinkHops = 40;

fs::path ExecutablePath() {
    std::string buffer(4096, '\0');
    for (;;) {
        const ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (n < 0) {
            return {};
        }
        if (static_cast<size_t>(n) < buffer.size()) {
            buffer.resize(static_cast<size_t>(n));
            return buffer;
        }
        buffer.resize(buffer.size() * 2);
    }
}

// "IrigMon" -> "irigmon.ini", "IrigMon.EXE" -> "irigmon.ini". Only the file
// name is lower-cased: on a case-sensitive file system the folder must stay
// as it is to name the executable's folder.
std::string SettingsFileNameFor(std::string name) {
    for (char& c : name) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    if (name.ends_with(".exe")) {
        name.resize(name.size() - 4);
    }
    return name + ".ini";
}

enum class ELoadResult { Loaded, Missing, Failed };

// Reads the whole file. Anything but a regular file (a folder, a FIFO, a
// device) fails, so that a read never blocks or runs without end.
ELoadResult LoadFile(const fs::path& path, std::string& bytes, struct stat& info) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        return errno == ENOENT || errno == ENOTDIR ? ELoadResult::Missing : ELoadResult::Failed;
    }
    ELoadResult result = ELoadResult::Failed;
    if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size <= MaxSettingsFileSize) {
        bytes.clear();
        bytes.reserve(static_cast<size_t>(info.st_size));
        char chunk[65536];
        for (;;) {
            const ssize_t n = read(fd, chunk, sizeof chunk);
            if (n > 0) {
                bytes.append(chunk, static_cast<size_t>(n));
                if (bytes.size() > static_cast<size_t>(MaxSettingsFileSize)) {
                    break;
                }
            } else if (n == 0) {
                result = ELoadResult::Loaded;
                break;
            } else if (errno != EINTR) {
                break;
            }
        }
    }
    close(fd);
    return result;
}

// The file that a write must replace: the settings path, or, when that is a
// symbolic link, the file it finally points to, so that the link stays.
bool ResolveLinks(fs::path path, fs::path& target) {
    for (int hop = 0; hop < MaxLinkHops; ++hop) {
        struct stat info {};
        if (lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
            target = path;
            return true;
        }
        std::error_code ec;
        const fs::path link = fs::read_symlink(path, ec);
        if (ec) {
            return false;
        }
        path = link.is_absolute() ? link : path.parent_path() / link;
    }
    return false;
}

mode_t NewFileMode() {
    // umask can only be read by setting it; the store runs on one thread.
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

// Puts the new content in place without ever leaving a half-written file:
// a temporary file beside the old one, flushed to disk, then renamed over it.
// On failure the temporary file goes and the old file stays as it was.
bool ReplaceFile(const fs::path& target, std::string_view bytes, const struct stat* old) {
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    // Named after the file (cut to stay within the length a name may have).
    const std::string name = target.filename().string().substr(0, 200);
    std::string temp = (folder / ("." + name + ".XXXXXX")).string();
    const int fd = mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    bool ok = WriteAll(fd, bytes);
    if (ok && old) {
        // Keeps the owner where allowed (root editing someone's file); the
        // permission bits must be kept in any case.
        if (old->st_uid != geteuid() || old->st_gid != getegid()) {
            (void)!fchown(fd, old->st_uid, old->st_gid);
        }
    }
    ok = ok && fchmod(fd, old ? (old->st_mode & 07777) : NewFileMode()) == 0;
    ok = ok && fsync(fd) == 0;
    ok = close(fd) == 0 && ok;
    ok = ok && rename(temp.c_str(), target.c_str()) == 0;
    if (!ok) {
        unlink(temp.c_str());
        return false;
    }
    // Makes the rename itself durable; the content is already safe.
    const int dirFd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        fsync(dirFd);
        close(dirFd);
    }
    return true;
}

void Store(const fs::path& path, std::u16string_view Section, std::u16string_view Key,
           std::u16string_view Value) {
    fs::path target;
    if (!ResolveLinks(path, target)) {
        throw std::runtime_error("link loop");
    }
    std::string bytes;
    struct stat info {};
    const ELoadResult loaded = LoadFile(target, bytes, info);
    // A file that exists but cannot be read or written is never replaced:
    // its content would be lost, or its read-only mark ignored.
    if (loaded == ELoadResult::Failed ||
        (loaded == ELoadResult::Loaded && access(target.c_str(), W_OK) != 0)) {
        throw std::runtime_error("not writable");
    }
    TIniDocument document(bytes);
    // A line break in the value would split the key's line and could forge
    // other keys or sections; such a value is refused like any failed write.
    if (!document.Set(Section, Key, Value)) {
        throw std::runtime_error("value breaks the file");
    }
    if (!ReplaceFile(target, document.Bytes(), loaded == ELoadResult::Loaded ? &info : nullptr)) {
        throw std::runtime_error("replace failed");
    }
}

} // namespace

fs::path SettingsFilePath() {
    const fs::path executable = ExecutablePath();
    if (executable.empty()) {
        std::error_code ec;
        return fs::current_path(ec) / "irigmon.ini";
    }
    return executable.parent_path() / SettingsFileNameFor(executable.filename().string());
}

TSettingsFileRead ReadSettingsFile(const fs::path& path) {
    TSettingsFileRead read;
    struct stat info {};
    try {
        switch (LoadFile(path, read.Bytes, info)) {
        case ELoadResult::Loaded:
            read.State = TSettingsFileRead::EState::Read;
            break;
        case ELoadResult::Missing:
            read.State = TSettingsFileRead::EState::Missing;
            break;
        case ELoadResult::Failed:
            read.State = TSettingsFileRead::EState::Unreadable;
            break;
        }
    } catch (const std::exception&) {
        // Out of memory on a huge file.
        read.State = TSettingsFileRead::EState::Unreadable;
    }
    if (read.State != TSettingsFileRead::EState::Read) {
        read.Bytes.clear();
    }
    return read;
}

std::u16string TSettingsStore::ReadIniString(std::u16string_view Section, std::u16string_view Key,
                                             std::u16string_view Default) const {
    std::u16string result(Default);
    try {
        std::string bytes;
        struct stat info {};
        if (LoadFile(Path(), bytes, info) == ELoadResult::Loaded) {
            if (auto value = TIniDocument(bytes).Find(Section, Key)) {
                result = std::move(*value);
            }
        }
    } catch (const std::exception&) {
        // Out of memory on a huge file: a read never raises, so the default.
    }
    if (result.size() > MaxIniValueLength) {
        result.resize(MaxIniValueLength);
    }
    return result;
}

void TSettingsStore::WriteIniString(std::u16string_view Section, std::u16string_view Key,
                                    std::u16string_view Value) const {
    const fs::path path = Path();
    try {
        Store(path, Section, Key, Value);
    } catch (const std::exception&) {
        // Every failure reads alike to the user, as with the profile functions.
        throw EIniFileException("Unable to write to " + path.string());
    }
}
