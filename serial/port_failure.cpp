/*
 * Explains why a serial device could not be opened. The error number picks the reason; a
 * permission error then leads to a look at the device node's group, and a busy device to a search
 * for the processes and the lock file that hold it. The lookups run after the failed open, so they
 * describe the system a moment later, and entries that have vanished or cannot be read are
 * skipped. The process and lock folders come from the caller.
 */
#include "serial/port_failure.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <grp.h>
#include <iterator>
#include <optional>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Follows symbolic links, so a device link or a descriptor entry under proc yields the file it
// leads to.
std::optional<struct stat> StatOf(const fs::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        return std::nullopt;
    }
    return st;
}

// Two names of one device: the same device number for device nodes, else
// the same file.
bool SameDevice(const struct stat& a, const struct stat& b) {
    // Nodes for one device may have different inodes, so the device number decides. Other files
    // need both fields, as inode numbers repeat across file systems.
    if (S_ISCHR(a.st_mode) && S_ISCHR(b.st_mode)) {
        return a.st_rdev == b.st_rdev;
    }
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Reads to the end instead of asking for a size, since proc files report 0. A missing or
// unreadable file gives empty text.
std::string ReadSmallFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::string text;
    if (in) {
        text.assign(std::istreambuf_iterator<char>(in), {});
    }
    return text;
}

// Accepts digits only, so "self" and "-1" give nothing. The empty check is needed because all_of
// holds for empty text.
std::optional<pid_t> PidOf(const std::string& text) {
    if (text.empty() ||
        !std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); })) {
        return std::nullopt;
    }
    // stol throws when the number does not fit a long; that counts as no pid.
    try {
        return static_cast<pid_t>(std::stol(text));
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// The kernel ends comm with a newline, which is cut off. If the process has ended meanwhile, the
// name is empty and the pid remains.
TPortFailure::TProcess Process(const fs::path& proc, pid_t pid) {
    std::string name = ReadSmallFile(proc / std::to_string(pid) / "comm");
    while (!name.empty() && (name.back() == '\n' || name.back() == '\r')) {
        name.pop_back();
    }
    return {pid, name};
}

// Every process with a file descriptor on the device. Another user's
// descriptors cannot be read without privileges; those are skipped.
std::vector<TPortFailure::TProcess> Holders(const fs::path& proc, const struct stat& device) {
    std::vector<TPortFailure::TProcess> holders;
    std::error_code ec;
    for (fs::directory_iterator it(proc, ec), end; !ec && it != end; it.increment(ec)) {
        const std::optional<pid_t> pid = PidOf(it->path().filename().string());
        if (!pid) {
            continue;
        }
        // A separate error code: an unreadable fd folder ends the search of this process only,
        // while an error in ec would end the outer loop.
        std::error_code fdError;
        for (fs::directory_iterator fd(it->path() / "fd", fdError), fdEnd; !fdError && fd != fdEnd;
             fd.increment(fdError)) {
            const std::optional<struct stat> target = StatOf(fd->path());
            if (target && SameDevice(*target, device)) {
                holders.push_back(Process(proc, *pid));
                // One match is enough, so a process with several descriptors on the device is
                // listed once.
                break;
            }
        }
    }
    // Directory order is unspecified; sorting keeps the list stable.
    std::sort(holders.begin(), holders.end(),
              [](const auto& a, const auto& b) { return a.Pid < b.Pid; });
    return holders;
}

// The pid a UUCP lock file names: ten digits in text (the common form, and
// the first line of Qt's lock files), or a binary int in old ones.
std::optional<pid_t> LockPid(const std::string& content) {
    // Takes the first word, skipping leading blanks: "      1234\n" gives "1234".
    std::string firstWord;
    for (char c : content) {
        if (std::isspace(static_cast<unsigned char>(c))) {
            if (!firstWord.empty()) {
                break;
            }
            continue;
        }
        firstWord += c;
    }
    // Text goes first, because a four-byte file holding "1234" would also pass the size test for a
    // binary int.
    if (const std::optional<pid_t> pid = PidOf(firstWord)) {
        return pid;
    }
    if (content.size() == sizeof(int)) {
        int binary = 0;
        std::memcpy(&binary, content.data(), sizeof binary);
        return static_cast<pid_t>(binary);
    }
    return std::nullopt;
}

// The first lock file on the device whose process still runs. Locks are
// named after the name the opener used, which may be the link's or the tty's.
void FindLock(TPortFailure& failure, const TFailureSources& sources) {
    // For a link /dev/clock to /dev/ttyUSB0 both LCK..clock and LCK..ttyUSB0 are tried. If the
    // path cannot be resolved, only the given name is.
    std::vector<std::string> names = {fs::path(failure.DevicePath).filename().string()};
    std::error_code ec;
    const fs::path device = fs::canonical(failure.DevicePath, ec);
    if (!ec && device.filename() != names.front()) {
        names.push_back(device.filename().string());
    }
    for (const fs::path& folder : sources.LockFolders) {
        for (const std::string& name : names) {
            const fs::path lock = folder / ("LCK.." + name);
            const std::optional<pid_t> pid = LockPid(ReadSmallFile(lock));
            // A binary lock can yield zero or a negative number, so the sign is checked before the
            // proc lookup.
            if (!pid || *pid <= 0 || !fs::exists(sources.Proc / std::to_string(*pid), ec)) {
                continue; // none, unreadable or stale
            }
            failure.LockFile = lock.string();
            failure.LockOwner = Process(sources.Proc, *pid);
            return;
        }
    }
}

void FindGroup(TPortFailure& failure) {
    const std::optional<struct stat> st = StatOf(failure.DevicePath);
    if (!st) {
        return;
    }
    // The port is opened for reading and writing, so the group needs both bits: mode 0660
    // qualifies, 0640 does not.
    failure.GroupMayOpen = (st->st_mode & (S_IRGRP | S_IWGRP)) == (S_IRGRP | S_IWGRP);
    group entry{};
    group* found = nullptr;
    std::vector<char> buffer(16384);
    // A group without an entry returns 0 with found still null, hence both tests; the numeric id
    // then stands in. gr_name points into buffer and must be copied before it goes.
    if (getgrgid_r(st->st_gid, &entry, buffer.data(), buffer.size(), &found) == 0 && found) {
        failure.Group = found->gr_name;
    } else {
        failure.Group = std::to_string(st->st_gid);
    }
}

} // namespace

// Links are not resolved, so the name the user chose survives for the lock file search. If no
// absolute path can be formed, the name is returned as it came.
std::string PortDevicePath(const std::string& portName) {
    if (portName.find('/') == std::string::npos) {
        return "/dev/" + portName;
    }
    std::error_code ec;
    const fs::path absolute = fs::absolute(portName, ec);
    return ec ? portName : absolute.string();
}

TPortFailure ExplainOpenFailure(const std::string& devicePath, int errorNumber,
                                const TFailureSources& sources) {
    TPortFailure failure;
    // The number is passed in, not read from errno, which the lookups below may overwrite.
    failure.Errno = errorNumber;
    failure.DevicePath = devicePath;
    failure.SystemText = std::generic_category().message(errorNumber);
    switch (errorNumber) {
    case EACCES:
    case EPERM:
        failure.Reason = TPortFailure::EReason::PermissionDenied;
        FindGroup(failure);
        break;
    case EBUSY:
        failure.Reason = TPortFailure::EReason::Busy;
        if (const std::optional<struct stat> device = StatOf(devicePath)) {
            failure.Holders = Holders(sources.Proc, *device);
        }
        // Runs even when Holders finds nothing: a lock file can name a process whose descriptors
        // are unreadable.
        FindLock(failure, sources);
        break;
    case ENOENT:
    case ENODEV:
    case ENXIO:
        failure.Reason = TPortFailure::EReason::NoDevice;
        break;
    default:
        failure.Reason = TPortFailure::EReason::Other;
        break;
    }
    return failure;
}
