#pragma once
// A pseudo-terminal pair standing in for a serial line: the program under test
// opens the slave side by its path, the test plays the device on the master
// side. Closing the master is what the slave sees when a USB adapter is
// unplugged.

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <termios.h>
#include <unistd.h>

class PtyPair {
public:
    PtyPair() {
        master_ = posix_openpt(O_RDWR | O_NOCTTY);
        if (master_ < 0) {
            Fail("posix_openpt");
        }
        if (grantpt(master_) != 0 || unlockpt(master_) != 0) {
            Fail("grantpt/unlockpt");
        }
        const char* name = ptsname(master_);
        if (!name) {
            Fail("ptsname");
        }
        slavePath_ = name;
        // Held open for the pair's life, so that the line keeps its raw
        // settings and the master never sees a hang-up while the program under
        // test has the slave closed. Raw: no echo, CR and LF pass unchanged.
        slave_ = ::open(slavePath_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        if (slave_ < 0) {
            Fail("open slave");
        }
        termios tio{};
        if (tcgetattr(slave_, &tio) != 0) {
            Fail("tcgetattr");
        }
        cfmakeraw(&tio);
        if (tcsetattr(slave_, TCSANOW, &tio) != 0) {
            Fail("tcsetattr");
        }
    }

    ~PtyPair() {
        CloseMaster();
        if (slave_ >= 0) {
            ::close(slave_);
        }
    }

    PtyPair(const PtyPair&) = delete;
    PtyPair& operator=(const PtyPair&) = delete;

    // The device path the program under test opens, e.g. /dev/pts/3.
    const std::string& SlavePath() const { return slavePath_; }
    int MasterFd() const { return master_; }
    bool MasterOpen() const { return master_ >= 0; }

    // Sends bytes as the device would. Blocks while the line's buffer is full,
    // so keep single writes well below a few kilobytes when the reader runs on
    // the same thread.
    void Write(std::string_view bytes) {
        while (!bytes.empty()) {
            const ssize_t written = ::write(master_, bytes.data(), bytes.size());
            if (written < 0) {
                if (errno == EINTR) {
                    continue;
                }
                Fail("write to master");
            }
            bytes.remove_prefix(static_cast<size_t>(written));
        }
    }

    // The device goes away: the slave side sees a hang-up.
    void CloseMaster() {
        if (master_ >= 0) {
            ::close(master_);
            master_ = -1;
        }
    }

private:
    [[noreturn]] void Fail(const char* what) {
        const int err = errno;
        if (slave_ >= 0) {
            ::close(slave_);
        }
        if (master_ >= 0) {
            ::close(master_);
        }
        throw std::system_error(err, std::generic_category(), what);
    }

    int master_ = -1;
    int slave_ = -1;
    std::string slavePath_;
};
