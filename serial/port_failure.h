#pragma once
// Why a serial port could not be opened, found out after the fact from the
// error number, the device node, the processes in /proc and the UUCP lock
// files, as data for the window to word.

#include <filesystem>
#include <string>
#include <sys/types.h>
#include <vector>

struct TPortFailure {
    enum class EReason {
        PermissionDenied, // EACCES, EPERM
        Busy,             // EBUSY: another program has it
        NoDevice,         // ENOENT, ENODEV, ENXIO: not plugged in
        Other,            // SystemText says what
    };
    struct TProcess {
        pid_t Pid = 0;
        std::string Name; // from /proc/<pid>/comm; empty when unknown

        bool operator==(const TProcess&) const = default;
    };

    EReason Reason = EReason::Other;
    int Errno = 0;
    std::string DevicePath; // as opened: a by-id link stays a by-id link
    std::string SystemText; // strerror(Errno)

    // PermissionDenied: the group that owns the device node, and whether its
    // members may read and write it (then joining that group is the fix).
    std::string Group;
    bool GroupMayOpen = false;

    // Busy: the processes that have the device open, and the lock file that
    // names a running process (with that process).
    std::vector<TProcess> Holders;
    std::string LockFile;
    TProcess LockOwner;
};

// Where the facts come from; tests point these at folders of their own.
struct TFailureSources {
    std::filesystem::path Proc = "/proc";
    std::vector<std::filesystem::path> LockFolders = {"/var/lock", "/run/lock"};
};

// The device node the port name means: a bare name (ttyUSB0) lies in /dev,
// a name with a '/' is a path.
std::string PortDevicePath(const std::string& portName);

// Reads what it needs at the moment of the call; never throws for missing or
// unreadable files (a process that ended, another user's /proc/<pid>/fd).
TPortFailure ExplainOpenFailure(const std::string& devicePath, int errorNumber,
                                const TFailureSources& sources = {});
