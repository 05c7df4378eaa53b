#include "tools/irigsim/pty_output.h"

#include "tools/irigsim/fd_writer.h"
#include "tools/irigsim/frame_clock.h"

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace {

using std::chrono::milliseconds;

// At the end: the reader is given time to take what is queued as long as it
// keeps taking; then the simulator stays a moment before closing the master,
// which hangs up the line.
constexpr milliseconds kDrainPollInterval{20};
constexpr milliseconds kDrainGiveUpWithoutProgress{10000};
constexpr milliseconds kLinger{200};

std::string Describe(const std::string& what) {
    return what + ": " + std::strerror(errno);
}

} // namespace

TPtyOutput::TPtyOutput(int master, std::string slavePath)
    : master_(master), slavePath_(std::move(slavePath)) {}

std::unique_ptr<TPtyOutput> TPtyOutput::Create(const std::string& linkPath, std::string& error) {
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
    std::unique_ptr<TPtyOutput> pty(new TPtyOutput(master, name.data()));

    // Opened before any reader: a reader that asks for exclusive use (as serial
    // libraries do) keeps later openers out, but not this one. Holding the slave
    // also keeps the master from seeing a hang-up while no reader is connected.
    pty->slave_ = open(pty->slavePath_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (pty->slave_ < 0) {
        error = Describe("cannot open " + pty->slavePath_);
        return nullptr;
    }
    // Raw mode, so that CR and LF reach the reader untouched.
    termios settings{};
    if (tcgetattr(pty->slave_, &settings) == 0) {
        cfmakeraw(&settings);
        cfsetispeed(&settings, B9600);
        cfsetospeed(&settings, B9600);
        tcsetattr(pty->slave_, TCSANOW, &settings);
    }

    if (!linkPath.empty() && !pty->MakeLink(linkPath, error)) {
        return nullptr;
    }
    return pty;
}

bool TPtyOutput::MakeLink(const std::string& linkPath, std::string& error) {
    struct stat existing {};
    if (lstat(linkPath.c_str(), &existing) == 0 && !S_ISLNK(existing.st_mode)) {
        error = linkPath + " exists and is not a symbolic link";
        return false;
    }
    // Made under a temporary name and renamed, so an old link is replaced at once.
    const std::string temporary = linkPath + ".irigsim-" + std::to_string(getpid());
    unlink(temporary.c_str());
    if (symlink(slavePath_.c_str(), temporary.c_str()) != 0 ||
        rename(temporary.c_str(), linkPath.c_str()) != 0) {
        error = Describe("cannot create the link " + linkPath);
        unlink(temporary.c_str());
        return false;
    }
    linkPath_ = linkPath;
    return true;
}

TPtyOutput::~TPtyOutput() {
    if (!linkPath_.empty()) {
        std::array<char, 256> target{};
        const ssize_t length = readlink(linkPath_.c_str(), target.data(), target.size() - 1);
        if (length > 0 && std::string(target.data(), static_cast<size_t>(length)) == slavePath_) {
            unlink(linkPath_.c_str());
        }
    }
    if (slave_ >= 0) {
        close(slave_);
    }
    close(master_);
}

EWriteResult TPtyOutput::Write(std::string_view bytes, std::optional<Deadline> deadline) {
    return WriteAll(master_, bytes, deadline);
}

int TPtyOutput::UnreadBytes() const {
    int unread = 0;
    return ioctl(slave_, FIONREAD, &unread) == 0 ? unread : 0;
}

void TPtyOutput::DropUnread(size_t stillFresh) {
    // Bytes still unread a second later mean nobody is reading: the line's queue
    // is emptied, as a receiver that is not listening would never see it.
    if (static_cast<size_t>(UnreadBytes()) > stillFresh) {
        tcflush(slave_, TCIFLUSH);
    }
}

void TPtyOutput::Finish() {
    int unread = 0;
    auto lastProgress = std::chrono::steady_clock::now();
    // The first pause also lets the last write reach the slave's queue.
    while (SleepUnlessStopped(kDrainPollInterval)) {
        const int now = UnreadBytes();
        if (now == 0) {
            SleepUnlessStopped(kLinger);
            return;
        }
        if (now != unread) {
            unread = now;
            lastProgress = std::chrono::steady_clock::now();
        } else if (std::chrono::steady_clock::now() - lastProgress > kDrainGiveUpWithoutProgress) {
            return;
        }
    }
}
