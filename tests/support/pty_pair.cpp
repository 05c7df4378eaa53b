#include "support/pty_pair.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <system_error>
#include <termios.h>
#include <unistd.h>

PtyPair::PtyPair() {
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
    // Held open for the pair's life, so that the line keeps its raw settings
    // and the master never sees a hang-up while the program under test has the
    // slave closed. Raw: no echo, CR and LF pass unchanged.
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

PtyPair::~PtyPair() {
    CloseMaster();
    if (slave_ >= 0) {
        ::close(slave_);
    }
}

void PtyPair::Write(std::string_view bytes) {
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

void PtyPair::CloseMaster() {
    if (master_ >= 0) {
        ::close(master_);
        master_ = -1;
    }
}

void PtyPair::Fail(const char* what) {
    const int err = errno;
    if (slave_ >= 0) {
        ::close(slave_);
        slave_ = -1;
    }
    CloseMaster();
    throw std::system_error(err, std::generic_category(), what);
}
