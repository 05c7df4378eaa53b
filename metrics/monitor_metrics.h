#pragma once
// The /metrics endpoint of a running monitor: its session's snapshot at each
// scrape, served at the address the settings give or at one that wins over
// them (irigmond's --metrics).

#include "core/monitor_core.h"
#include "metrics/metrics_endpoint.h"
#include "metrics/metrics_text.h"

#include <cstdint>
#include <optional>
#include <string>

class TMonitorMetrics {
public:
    using EChange = TMetricsEndpoint::EChange;
    using TChange = TMetricsEndpoint::TChange;

    // Before the first frame, the frame age counts from `watchingSinceNs` (the
    // monotonic clock): by default the moment this is made.
    explicit TMonitorMetrics(const TMonitorCore& core,
                             int64_t watchingSinceNs = SystemArrivalTime().MonotonicNs);

    // Serves at `address`, or where Metrics Address says when none is given;
    // stops when neither names one. What changed, as data.
    TChange Serve(const std::optional<TListenAddress>& address = std::nullopt);

    // The address served at, with the port bound; none while not serving.
    std::optional<TListenAddress> Bound() const { return endpoint_.Bound(); }

private:
    std::string Render() const;

    const TMonitorCore& core_;
    int64_t watchingSinceNs_;
    TMetricsLabels labels_;
    TMetricsEndpoint endpoint_;
};
