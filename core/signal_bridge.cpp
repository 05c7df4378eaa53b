#include "core/signal_bridge.h"

#include <QPointer>
#include <array>
#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <system_error>
#include <unistd.h>

namespace {

// The pipe each bridged signal writes to, plus one: 0 for signals no bridge
// holds. Read by the signal handler, so lock-free atomics only.
std::array<std::atomic<int>, NSIG> WriteFdPlusOne{};
static_assert(std::atomic<int>::is_always_lock_free);

int WriteFdOf(int signo) {
    return WriteFdPlusOne[static_cast<size_t>(signo)].load() - 1;
}

void SetWriteFd(int signo, int fd) {
    WriteFdPlusOne[static_cast<size_t>(signo)].store(fd + 1);
}

extern "C" void ForwardSignal(int signo) {
    const int fd = signo > 0 && signo < NSIG ? WriteFdOf(signo) : -1;
    if (fd < 0) {
        return;
    }
    const int savedErrno = errno;
    const unsigned char byte = static_cast<unsigned char>(signo);
    // A full pipe means the same signals are already waiting: dropping is fine.
    (void)!::write(fd, &byte, 1);
    errno = savedErrno;
}

[[noreturn]] void Fail(int err, const char* what) {
    throw std::system_error(err, std::generic_category(), what);
}

} // namespace

TSignalBridge::TSignalBridge(std::vector<int> signos, THandler handler, QObject* parent)
    : QObject(parent), signals_(std::move(signos)), handler_(std::move(handler)) {
    for (size_t i = 0; i < signals_.size(); ++i) {
        const int signo = signals_[i];
        if (signo <= 0 || signo >= NSIG || signo > 255) {
            Fail(EINVAL, "TSignalBridge: no such signal");
        }
        if (WriteFdOf(signo) >= 0) {
            Fail(EBUSY, "TSignalBridge: the signal is bridged already");
        }
        for (size_t j = 0; j < i; ++j) {
            if (signals_[j] == signo) {
                Fail(EINVAL, "TSignalBridge: a signal named twice");
            }
        }
    }
    int fds[2];
    // Both ends non-blocking: the handler must never block, nor the reader.
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
        Fail(errno, "TSignalBridge: pipe2");
    }
    readFd_ = fds[0];
    writeFd_ = fds[1];
    notifier_ = std::make_unique<QSocketNotifier>(readFd_, QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, &TSignalBridge::Drain);

    previous_.resize(signals_.size());
    for (size_t i = 0; i < signals_.size(); ++i) {
        const int signo = signals_[i];
        SetWriteFd(signo, writeFd_);
        struct sigaction action {};
        action.sa_handler = ForwardSignal;
        sigemptyset(&action.sa_mask);
        // Reads and writes that the signal interrupts go on by themselves.
        action.sa_flags = SA_RESTART;
        if (::sigaction(signo, &action, &previous_[i]) != 0) {
            const int err = errno;
            SetWriteFd(signo, -1);
            Release(i);
            Fail(err, "TSignalBridge: sigaction");
        }
    }
    // A signal that its parent blocked would never arrive.
    sigset_t unblock;
    sigemptyset(&unblock);
    for (const int signo : signals_) {
        sigaddset(&unblock, signo);
    }
    pthread_sigmask(SIG_UNBLOCK, &unblock, nullptr);
}

TSignalBridge::~TSignalBridge() {
    Release(signals_.size());
}

void TSignalBridge::Release(size_t installed) {
    for (size_t i = 0; i < installed; ++i) {
        ::sigaction(signals_[i], &previous_[i], nullptr);
        SetWriteFd(signals_[i], -1);
    }
    notifier_.reset();
    if (readFd_ >= 0) {
        ::close(readFd_);
        readFd_ = -1;
    }
    if (writeFd_ >= 0) {
        ::close(writeFd_);
        writeFd_ = -1;
    }
}

void TSignalBridge::Drain() {
    // The callback may end the bridge's life (the owner shutting down).
    const QPointer<TSignalBridge> alive(this);
    unsigned char buffer[64];
    for (;;) {
        const ssize_t n = ::read(readFd_, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return;
        }
        for (ssize_t i = 0; i < n && handler_; ++i) {
            try {
                handler_(buffer[i]);
            } catch (...) {
                // The owner reports its own errors; none may reach Qt.
            }
            if (!alive) {
                return;
            }
        }
    }
}
