// Why an open failed: the reasons found in a fake /proc, fake lock folders
// and real device files in a temporary folder, and in the real /proc with a
// pseudo-terminal held open by another program.

#include "serial/port_failure.h"
#include "support/pty_pair.h"
#include "support/temp_dir.h"
#include "support/test_files.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <grp.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace fs = std::filesystem;

namespace {

using EReason = TPortFailure::EReason;
using TProcess = TPortFailure::TProcess;

std::string GroupName(gid_t gid) {
    const group* entry = getgrgid(gid);
    return entry ? entry->gr_name : std::to_string(gid);
}

// A /proc of a few processes, each with the files it holds open.
class FakeProc {
public:
    explicit FakeProc(fs::path root) : root_(std::move(root)) {
        fs::create_directories(root_);
        // Entries that are no process.
        fs::create_directories(root_ / "sys");
        fs::create_directory_symlink(root_ / "1", root_ / "self");
    }

    void Add(pid_t pid, const std::string& comm, const std::vector<fs::path>& open) {
        const fs::path dir = root_ / std::to_string(pid);
        fs::create_directories(dir / "fd");
        WriteFile(dir / "comm", comm + "\n");
        int fd = 0;
        for (const fs::path& file : open) {
            fs::create_symlink(file, dir / "fd" / std::to_string(fd++));
        }
    }

    const fs::path& Root() const { return root_; }

private:
    fs::path root_;
};

class PortFailureTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(temp / "dev" / "serial" / "by-id");
        fs::create_directories(temp / "lock");
        WriteFile(device, "");
        WriteFile(other, "");
        fs::create_symlink("../../ttyUSB0", byId);
        proc.Add(1, "systemd", {other});
        proc.Add(4242, "minicom", {other, device});
        proc.Add(77, "bash", {});
    }

    TFailureSources Sources() const { return {proc.Root(), {temp / "lock"}}; }

    TempDir temp;
    fs::path device = temp / "dev" / "ttyUSB0";
    fs::path other = temp / "dev" / "ttyS0";
    fs::path byId = temp / "dev" / "serial" / "by-id" / "usb-FTDI_FT232R-if00-port0";
    FakeProc proc{temp / "proc"};
};

TEST_F(PortFailureTest, ReasonForEachErrorNumber) {
    ASSERT_EQ(chmod(device.c_str(), 0660), 0);
    const struct {
        int error;
        EReason reason;
    } cases[] = {
        {EACCES, EReason::PermissionDenied},
        {EPERM, EReason::PermissionDenied},
        {EBUSY, EReason::Busy},
        {ENOENT, EReason::NoDevice},
        {ENODEV, EReason::NoDevice},
        {ENXIO, EReason::NoDevice},
        {EIO, EReason::Other},
        {EINVAL, EReason::Other},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        const TPortFailure failure = ExplainOpenFailure(device.string(), c.error, Sources());
        EXPECT_EQ(failure.Reason, c.reason);
        EXPECT_EQ(failure.Errno, c.error);
        EXPECT_EQ(failure.DevicePath, device.string());
        EXPECT_EQ(failure.SystemText, std::string(strerror(c.error)));
        // Only a permission problem names a group, only a busy port its holders.
        EXPECT_EQ(failure.Group.empty(), c.reason != EReason::PermissionDenied);
        EXPECT_EQ(failure.Holders.empty(), c.reason != EReason::Busy);
    }
}

TEST_F(PortFailureTest, PermissionNamesTheDevicesGroupAndWhetherJoiningItHelps) {
    const gid_t gid = getegid();
    ASSERT_EQ(chown(device.c_str(), static_cast<uid_t>(-1), gid), 0);
    const struct {
        mode_t mode;
        bool groupMayOpen;
    } cases[] = {{0660, true}, {0640, false}, {0600, false}, {0666, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        ASSERT_EQ(chmod(device.c_str(), c.mode), 0);
        // Through a by-id link the node's own group counts.
        for (const fs::path& path : {device, byId}) {
            const TPortFailure failure = ExplainOpenFailure(path.string(), EACCES, Sources());
            EXPECT_EQ(failure.Group, GroupName(gid));
            EXPECT_EQ(failure.GroupMayOpen, c.groupMayOpen);
        }
    }
    // A node that cannot even be looked at names no group.
    const TPortFailure missing =
        ExplainOpenFailure((temp / "dev" / "nothing").string(), EACCES, Sources());
    EXPECT_EQ(missing.Group, "");
    EXPECT_FALSE(missing.GroupMayOpen);
}

TEST_F(PortFailureTest, BusyNamesTheProgramsThatHoldTheDeviceAndTheLock) {
    const fs::path lock = temp / "lock" / "LCK..ttyUSB0";
    const fs::path linkLock = temp / "lock" / "LCK..usb-FTDI_FT232R-if00-port0";
    const fs::path idle = temp / "dev" / "ttyACM5";
    const struct {
        const char* name;
        std::function<void()> arrange;
        fs::path opened;
        std::vector<TProcess> holders;
        fs::path lockFile;
        TProcess lockOwner;
    } cases[] = {
        {"held open, no lock", [] {}, device, {{4242, "minicom"}}, {}, {}},
        {"held by two through a link",
         [&] { proc.Add(99, "screen", {byId}); },
         byId,
         {{99, "screen"}, {4242, "minicom"}},
         {},
         {}},
        {"held by nobody", [&] { WriteFile(idle, ""); }, idle, {}, {}, {}},
        {"lock in text form, as most programs write it",
         [&] { WriteFile(lock, "      4242\n"); },
         device,
         {{4242, "minicom"}},
         lock,
         {4242, "minicom"}},
        {"lock as Qt writes it, named after the link",
         [&] {
             proc.Add(310, "irigmon", {});
             WriteFile(linkLock, "310\nirigmon\nhost\n");
         },
         byId,
         {{4242, "minicom"}},
         linkLock,
         {310, "irigmon"}},
        {"lock named after the tty, port opened by its link",
         [&] { WriteFile(lock, "77\n"); },
         byId,
         {{4242, "minicom"}},
         lock,
         {77, "bash"}},
        {"old binary lock",
         [&] {
             const int pid = 77;
             WriteFile(lock, std::string(reinterpret_cast<const char*>(&pid), sizeof pid));
         },
         device,
         {{4242, "minicom"}},
         lock,
         {77, "bash"}},
        {"stale lock of a process that ended",
         [&] { WriteFile(lock, "5555\n"); },
         device,
         {{4242, "minicom"}},
         {},
         {}},
        {"unreadable lock",
         [&] { WriteFile(lock, "garbage\n"); },
         device,
         {{4242, "minicom"}},
         {},
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case on a fresh /proc and lock folder.
        fs::remove_all(proc.Root());
        fs::remove_all(temp / "lock");
        fs::create_directories(temp / "lock");
        proc = FakeProc(temp / "proc");
        proc.Add(1, "systemd", {other});
        proc.Add(4242, "minicom", {other, device});
        proc.Add(77, "bash", {});
        c.arrange();

        const TPortFailure failure = ExplainOpenFailure(c.opened.string(), EBUSY, Sources());
        EXPECT_EQ(failure.Reason, EReason::Busy);
        EXPECT_EQ(failure.Holders, c.holders);
        EXPECT_EQ(failure.LockFile, c.lockFile.string());
        EXPECT_EQ(failure.LockOwner, c.lockOwner);
    }
}

TEST(PortFailure, BusyFindsTheProgramHoldingARealTerminal) {
    PtyPair pty;
    // Another program holds the line: sleep, with the terminal as its input.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, pty.SlavePath().c_str(),
                                     O_RDWR | O_NOCTTY, 0);
    pid_t child = 0;
    char sleepProgram[] = "sleep";
    char seconds[] = "60";
    char* argv[] = {sleepProgram, seconds, nullptr};
    ASSERT_EQ(posix_spawnp(&child, "sleep", &actions, nullptr, argv, environ), 0);
    posix_spawn_file_actions_destroy(&actions);

    const TPortFailure failure = ExplainOpenFailure(pty.SlavePath(), EBUSY);
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);

    EXPECT_EQ(failure.Reason, EReason::Busy);
    // This test's own process holds the terminal too.
    EXPECT_NE(std::find(failure.Holders.begin(), failure.Holders.end(), TProcess{child, "sleep"}),
              failure.Holders.end());
    EXPECT_NE(std::find_if(failure.Holders.begin(), failure.Holders.end(),
                           [](const TProcess& p) { return p.Pid == getpid(); }),
              failure.Holders.end());
}

TEST(PortFailure, DevicePathOfAPortName) {
    EXPECT_EQ(PortDevicePath("ttyUSB0"), "/dev/ttyUSB0");
    EXPECT_EQ(PortDevicePath("/dev/serial/by-id/usb-x-if00-port0"),
              "/dev/serial/by-id/usb-x-if00-port0");
    EXPECT_EQ(PortDevicePath("pts/3"), (fs::current_path() / "pts/3").string());
}

} // namespace
