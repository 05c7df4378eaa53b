// The metrics module: the window's /metrics endpoint on Qt Network, made
// through the plain functions below.

#include "app/window_metrics.h"

#include "metrics/metrics_server.h"
#include "metrics/monitor_metrics.h"

#include <type_traits>

namespace {

class TWindowMetrics : public IWindowMetrics {
public:
    TWindowMetrics(const TMonitorCore& core, int64_t watchingSinceNs)
        : metrics_(core, watchingSinceNs) {}

    TChange Serve() override {
        const TMonitorMetrics::TChange change = metrics_.Serve();
        return {KindOf(change.Kind), change.Text};
    }

    std::string ServedAt() const override {
        const std::optional<TListenAddress> bound = metrics_.Bound();
        return bound ? ListenAddressText(*bound) : std::string();
    }

private:
    static EChange KindOf(TMonitorMetrics::EChange kind) {
        switch (kind) {
        case TMonitorMetrics::EChange::Started:
            return EChange::Started;
        case TMonitorMetrics::EChange::Stopped:
            return EChange::Stopped;
        case TMonitorMetrics::EChange::Failed:
            return EChange::Failed;
        case TMonitorMetrics::EChange::Unchanged:
            break;
        }
        return EChange::Unchanged;
    }

    TMonitorMetrics metrics_;
};

} // namespace

extern "C" {

const char* IrigmonModuleVersion() {
    return IRIGMON_VERSION;
}

IWindowMetrics* IrigmonMakeWindowMetrics(const TMonitorCore& core, int64_t watchingSinceNs) {
    return new TWindowMetrics(core, watchingSinceNs);
}
}

static_assert(std::is_same_v<decltype(&IrigmonMakeWindowMetrics), TMakeWindowMetrics>);
