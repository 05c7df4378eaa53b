#pragma once
// The window's /metrics endpoint as the main window drives it. It lives in the
// metrics module, with Qt Network, which is loaded once a Metrics Address asks
// for it (at start or later, from the settings dialog).

#include <cstdint>
#include <string>

class TMonitorCore;

class IWindowMetrics {
public:
    enum class EChange { Unchanged, Started, Stopped, Failed };
    struct TChange {
        EChange Kind = EChange::Unchanged;
        // Started: the address bound; Failed: why the address could not be bound.
        std::string Text;
    };

    virtual ~IWindowMetrics() = default;
    // Serves where Metrics Address says, or stops when it names no address.
    virtual TChange Serve() = 0;
    // Where the metrics are served ("127.0.0.1:9700"); empty while they are not.
    virtual std::string ServedAt() const = 0;
};

// The module's factory: the endpoint of `core`'s monitor, which must outlive
// it. Before the first frame, the frame age counts from `watchingSinceNs`
// (the monotonic clock), when the window began to watch.
using TMakeWindowMetrics = IWindowMetrics* (*)(const TMonitorCore& core, int64_t watchingSinceNs);
inline constexpr char MakeWindowMetricsFunction[] = "IrigmonMakeWindowMetrics";
