#pragma once
// POSIX signals delivered as calls on the event loop's thread. The signal
// handler only writes the signal's number into a pipe (the one thing it may
// safely do); a socket notifier on the pipe's other end calls the callback
// from the event loop, where anything may be done.

#include <QObject>
#include <QSocketNotifier>
#include <csignal>
#include <functional>
#include <memory>
#include <vector>

class TSignalBridge : public QObject {
    Q_OBJECT

public:
    // Called once per delivered signal, in order of arrival; signals of one
    // kind that arrive faster than the event loop turns may be merged. Must
    // not throw: an escaping exception is dropped, so that none crosses Qt's
    // event delivery.
    using THandler = std::function<void(int signo)>;

    // Takes over the given signals (SIGTERM, SIGINT, SIGHUP, ...) until
    // destroyed, then gives them back their previous handling. A signal that
    // another bridge holds, or a pipe or handler that cannot be set up, raises
    // std::system_error and changes nothing.
    TSignalBridge(std::vector<int> signos, THandler handler, QObject* parent = nullptr);
    ~TSignalBridge() override;

    TSignalBridge(const TSignalBridge&) = delete;
    TSignalBridge& operator=(const TSignalBridge&) = delete;

    const std::vector<int>& Signals() const { return signals_; }

private:
    void Drain();
    void Release(size_t installed);

    std::vector<int> signals_;
    THandler handler_;
    int readFd_ = -1;
    int writeFd_ = -1;
    std::unique_ptr<QSocketNotifier> notifier_;
    // The handling each signal had before, restored on destruction.
    std::vector<struct sigaction> previous_;
};
