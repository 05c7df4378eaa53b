#pragma once
// What irigmond tells about a running session, one line per event: the port
// opening, closing by a fault and coming back, logs held back and written
// again, lost lines, missing frames, time jumps, failed checks, changes of the
// time quality, and a line that falls silent (SilenceAfterNs). Plain C++: fed
// the session's state as data, it compares it with what it saw before.

#include "core/monitor_session.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The journal's priorities (syslog levels) for the lines.
enum class EEventLevel { Error = 3, Warning = 4, Notice = 5, Info = 6 };

struct TServiceEvent {
    // Lines of one kind are rate-limited together (TEventLimiter).
    std::string Kind;
    EEventLevel Level = EEventLevel::Info;
    std::string Text;

    friend bool operator==(const TServiceEvent&, const TServiceEvent&) = default;
};

class TSessionEventWatcher {
public:
    // What changed in the port and the logs since the last call. `nowNs` is
    // the monotonic clock of the session's arrival times; it also measures
    // how long a port was away and how long a line has been silent.
    std::vector<TServiceEvent> StateChanged(const TPortStatus& port, const TLogHealth& logs,
                                            int64_t nowNs);
    // What a checked frame tells.
    std::vector<TServiceEvent> FrameChecked(const THealthVerdict& verdict);

private:
    void PortEvents(const TPortStatus& port, int64_t nowNs, std::vector<TServiceEvent>& out);
    void LogEvents(const TLogHealth& logs, std::vector<TServiceEvent>& out);
    void SilenceEvents(const TPortStatus& port, int64_t nowNs, std::vector<TServiceEvent>& out);

    // The port as last seen; empty before the first call.
    std::optional<TPortStatus> port_;
    int64_t closedByFaultAtNs_ = 0;
    int64_t openedAtNs_ = 0;

    size_t waitingLines_ = 0;
    uint64_t lostLines_ = 0;
    std::u16string heldBackFile_;
    std::string heldBackError_;
    uint64_t writtenSinceHeldBack_ = 0;

    std::optional<int64_t> lastFrameNs_;
    bool silent_ = false;
    std::optional<int32_t> tfom_;
};

// "No such file or directory" for ENOENT.
std::string ErrnoText(int errorNumber);
