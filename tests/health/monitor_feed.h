#pragma once
// Feeds frames to a health monitor as a device would: one after another, each
// with the monotonic and real-time clocks of its arrival.

#include "frame_fields.h"
#include "health/health_monitor.h"
#include "health/health_verdict.h"

#include <string>
#include <string_view>

inline constexpr int64_t NanosPerMs = 1'000'000;

// The failed checks' names joined by ";", as the health record shows them.
inline std::string FailedNames(const THealthVerdict& verdict) {
    std::string names;
    for (size_t i = 0; i < HealthCheckCount; ++i) {
        const auto check = static_cast<EHealthCheck>(i);
        if (verdict.Failed.Failed(check)) {
            names += names.empty() ? "" : ";";
            names += HealthCheckName(check);
        }
    }
    return names;
}

class TMonitorFeed {
public:
    explicit TMonitorFeed(const THealthSettings& settings = {}) : monitor(settings) {}

    // The text arrives `afterMs` after the previous one (the first at once);
    // the real-time clock moves along with the monotonic clock.
    THealthVerdict Send(std::u16string_view text, int64_t afterMs = 1000) {
        if (sent_++ > 0) {
            monotonicNs_ += afterMs * NanosPerMs;
            realtimeNs_ += afterMs * NanosPerMs;
        }
        if (realtimeGiven_) {
            realtimeNs_ = nextRealtimeNs_;
            realtimeGiven_ = false;
        }
        return monitor.Check(text, {realtimeNs_, monotonicNs_});
    }
    THealthVerdict Send(const TFrameFields& fields, int64_t afterMs = 1000) {
        return Send(BuildFrame(fields), afterMs);
    }

    // Where the real-time clock stands at the next frame's arrival; it moves on
    // from there.
    void SetRealtime(int64_t realtimeNs) {
        nextRealtimeNs_ = realtimeNs;
        realtimeGiven_ = true;
    }

    THealthMonitor monitor;

private:
    int sent_ = 0;
    int64_t monotonicNs_ = 7'000'000'000;
    int64_t realtimeNs_ = 1'780'000'000'000'000'000;
    int64_t nextRealtimeNs_ = 0;
    bool realtimeGiven_ = false;
};
