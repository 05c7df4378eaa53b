#pragma once
// irigmond's running program: the monitor core and its metrics, worded as
// event lines, and the settings reload. Lives on the event loop's thread.

#include "core/monitor_core.h"
#include "metrics/monitor_metrics.h"
#include "service/event_limiter.h"
#include "service/event_output.h"
#include "service/service_events.h"
#include "settings/settings_path.h"

#include <QObject>
#include <map>
#include <memory>
#include <optional>

struct TServiceOptions {
    TSettingsChoice Settings;
    // --metrics: wins over the setting Metrics Address.
    std::optional<TListenAddress> Metrics;
};

class TMonitorService : public QObject {
    Q_OBJECT

public:
    TMonitorService(TServiceOptions options, const TEventOutput& output, QObject* parent = nullptr);
    ~TMonitorService() override;

    // Checks the settings and the metrics address, then applies the settings
    // and goes online, whatever "Go Online at Startup" says. False, with every
    // problem said, when something stands in the way: nothing is opened then.
    bool Start();
    // Reads the settings again and applies them (the port reopens only under
    // a new name). Settings that cannot work are refused and the running ones
    // kept.
    void Reload();
    // Closes the port and writes the lines that wait for the logs: exit
    // status 0, or 1 when some could not be written. Later calls repeat the
    // status.
    int Stop();

private:
    bool CheckSettings(bool starting);
    bool ServeMetrics();
    void Tick();
    void Watch();
    void Report(const std::vector<TServiceEvent>& events);

    TServiceOptions options_;
    const TEventOutput& output_;
    TMonitorCore core_;
    TMonitorMetrics metrics_{core_};
    TSessionEventWatcher watcher_;
    TEventLimiter limiter_;
    std::map<std::string, EEventLevel, std::less<>> levels_;
    std::optional<int> exitStatus_;
};
