#include "metrics/monitor_metrics.h"

#include "common/text.h"
#include "metrics/session_metrics.h"
#include "settings/typed_settings.h"

TMonitorMetrics::TMonitorMetrics(const TMonitorCore& core, int64_t watchingSinceNs)
    : core_(core), watchingSinceNs_(watchingSinceNs), endpoint_([this] { return Render(); }) {}

TMonitorMetrics::TChange TMonitorMetrics::Serve(const std::optional<TListenAddress>& address) {
    // Each setting read opens the settings file: read only what is needed.
    const std::optional<TListenAddress> served =
        address ? address
                : ParseMetricsAddress(
                      ReadSetting(core_.Store(), ESetting::MetricsAddress, EReader::Program))
                      .Address;
    if (served) {
        labels_ = MetricsLabelsOf(core_.Session());
    }
    return endpoint_.ServeAt(served);
}

std::string TMonitorMetrics::Render() const {
    TMetricsLabels labels = labels_;
    // The port as it is now: irigmond starts serving before it applies the
    // settings that name the port.
    labels.Port = ToUtf8(core_.Port().PortName);
    TMetricsSnapshot snapshot = MetricsSnapshotOf(
        core_.Session(), labels, SystemArrivalTime().MonotonicNs, watchingSinceNs_);
    snapshot.Version = IRIGMON_VERSION;
    return RenderMetricsText(snapshot);
}
