#include "tools/irigsim/pty_output.h"

#include "tools/irigsim/fd_writer.h"
#include "tools/irigsim/frame_clock.h"

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace {

using std::chrono::milliseconds;

// A reader that has just opened the terminal may still be setting it up.
constexpr milliseconds kReaderSettleTime{200};
constexpr milliseconds kReaderPollInterval{50};
// At the end: how long to wait for the reader to take what is queued, and how
// long to stay after that, so that closing the master does not cut it off.
constexpr milliseconds kDrainLimit{10000};
constexpr milliseconds kDrainPollInterval{20};
constexpr milliseconds kLinger{300};

std::string Describe(const char* what) {
    return std::string(what) + ": " + std::strerror(errno);
}

int OpenSlave(const std::string& path) {
    return open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
}

} // namespace

PtyOutput::PtyOutput(int master, std::string slavePath)
    : master_(master), slavePath_(std::move(slavePath)) {}

std::unique_ptr<PtyOutput> PtyOutput::Create(const std::string& linkPath, std::string& error) {
    const int master = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (master < 0) {
        error = Describe("cannot create a pseudo-terminal");
        return nullptr;
    }
    std::array<char, 128> name{};
    if (grantpt(master) != 0 || unlockpt(master) != 0 ||
        ptsname_r(master, name.data(), name.size()) != 0) {
        error = Describe("cannot set up the pseudo-terminal");
        close(master);
        return nullptr;
    }
    std::unique_ptr<PtyOutput> pty(new PtyOutput(master, name.data()));

    // Raw mode, so that CR and LF reach the reader untouched. On the master this
    // sets the slave's line settings.
    termios settings{};
    if (tcgetattr(master, &settings) == 0) {
        cfmakeraw(&settings);
        cfsetispeed(&settings, B9600);
        cfsetospeed(&settings, B9600);
        tcsetattr(master, TCSANOW, &settings);
    }
    // Once the slave has been opened and closed, the master reports a hang-up
    // for as long as no reader holds the slave open.
    const int probe = OpenSlave(pty->slavePath_);
    if (probe < 0) {
        error = Describe("cannot open the pseudo-terminal's slave");
        return nullptr;
    }
    close(probe);

    if (!linkPath.empty() && !pty->MakeLink(linkPath, error)) {
        return nullptr;
    }
    return pty;
}

bool PtyOutput::MakeLink(const std::string& linkPath, std::string& error) {
    struct stat existing {};
    if (lstat(linkPath.c_str(), &existing) == 0 && !S_ISLNK(existing.st_mode)) {
        error = linkPath + " exists and is not a symbolic link";
        return false;
    }
    // Made under a temporary name and renamed, so an old link is replaced at once.
    const std::string temporary = linkPath + ".irigsim-" + std::to_string(getpid());
    unlink(temporary.c_str());
    if (symlink(slavePath_.c_str(), temporary.c_str()) != 0) {
        error = Describe(("cannot create the link " + linkPath).c_str());
        return false;
    }
    if (rename(temporary.c_str(), linkPath.c_str()) != 0) {
        error = Describe(("cannot create the link " + linkPath).c_str());
        unlink(temporary.c_str());
        return false;
    }
    linkPath_ = linkPath;
    return true;
}

PtyOutput::~PtyOutput() {
    if (!linkPath_.empty()) {
        std::array<char, 256> target{};
        const ssize_t length = readlink(linkPath_.c_str(), target.data(), target.size() - 1);
        if (length > 0 && std::string(target.data(), static_cast<size_t>(length)) == slavePath_) {
            unlink(linkPath_.c_str());
        }
    }
    close(master_);
}

WriteResult PtyOutput::Write(std::string_view bytes, std::optional<Deadline> deadline) {
    unreadMayRemain_ = true;
    return WriteAll(master_, bytes, deadline, true);
}

bool PtyOutput::ReaderConnected() {
    pollfd p{master_, POLLOUT, 0};
    if (poll(&p, 1, 0) < 0 || (p.revents & POLLHUP) != 0) {
        DiscardUnread();
        return false;
    }
    return true;
}

bool PtyOutput::WaitForReader() {
    while (!ReaderConnected()) {
        if (!SleepUnlessStopped(kReaderPollInterval)) {
            return false;
        }
    }
    return SleepUnlessStopped(kReaderSettleTime);
}

void PtyOutput::DiscardUnread() {
    if (!unreadMayRemain_) {
        return;
    }
    // What the last reader left stays in the slave's input queue for the next
    // one; only a flush on the slave side removes it.
    if (const int slave = OpenSlave(slavePath_); slave >= 0) {
        tcflush(slave, TCIFLUSH);
        close(slave);
    }
    unreadMayRemain_ = false;
}

int PtyOutput::UnreadBytes() const {
    int unread = 0;
    if (const int slave = OpenSlave(slavePath_); slave >= 0) {
        if (ioctl(slave, FIONREAD, &unread) != 0) {
            unread = 0;
        }
        close(slave);
    }
    return unread;
}

void PtyOutput::Finish() {
    for (auto waited = milliseconds(0); waited < kDrainLimit; waited += kDrainPollInterval) {
        if (!SleepUnlessStopped(kDrainPollInterval) || !ReaderConnected() || UnreadBytes() == 0) {
            break;
        }
    }
    SleepUnlessStopped(kLinger);
}
