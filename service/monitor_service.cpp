#include "service/monitor_service.h"

#include "common/text.h"
#include "service/settings_checks.h"
#include "settings/typed_settings.h"

namespace {

int64_t MonotonicNs() {
    return SystemArrivalTime().MonotonicNs;
}

std::string LogFolderText(const std::u16string& dataDirectory) {
    return dataDirectory.empty() ? std::string("the working folder") : ToUtf8(dataDirectory);
}

// What the error of an open says: "Unable to open com port (Error: 2)".
std::string OpenErrorText(const TPortStatus& port) {
    if (port.Input == EInput::Audio) {
        return "Unable to open sound card " + ToUtf8(port.PortName) +
               " (Error: " + std::to_string(port.OpenFailure.Errno) + ")";
    }
    return "Unable to open com port (Error: " + std::to_string(port.OpenFailure.Errno) + ")";
}

// Where the time code is read from: "port ttyUSB0", or "sound card hw:1,0
// channel 1 (AM signal)".
std::string InputText(const TStoredRuntimeSettings& stored) {
    if (InputOf(stored) == EInput::Audio) {
        const TAudioInputSettings audio = AudioInputOf(stored);
        return "sound card " + ToUtf8(audio.Device) + " channel " + std::to_string(audio.Channel) +
               " (AM signal)";
    }
    return "port " + ToUtf8(stored.PortName);
}

// "a packet could not be handled: ...", or "tick failed: ...".
std::string ErrorLine(const std::string& what, const std::string& error) {
    return what + (error.empty() ? std::string("unknown error") : error);
}

} // namespace

TMonitorService::TMonitorService(TServiceOptions options, const TEventOutput& output,
                                 QObject* parent)
    : QObject(parent), options_(std::move(options)), output_(output),
      core_(TSettingsStore(options_.Settings.Path), GetLogTime, this) {
    connect(&core_, &TMonitorCore::stateChanged, this, &TMonitorService::Watch);
    connect(&core_, &TMonitorCore::ticked, this, &TMonitorService::Tick);
    connect(&core_, &TMonitorCore::frameChecked, this,
            [this](const THealthVerdict& verdict) { Report(watcher_.FrameChecked(verdict)); });
    connect(&core_, &TMonitorCore::packetFailed, this, [this](const std::string& error) {
        Report({{"packet-failed", EEventLevel::Error,
                 ErrorLine("a packet could not be handled: ", error)}});
    });
    connect(&core_, &TMonitorCore::tickFailed, this, [this](const std::string& error) {
        output_.Event(EEventLevel::Error, ErrorLine("tick failed: ", error));
    });
}

TMonitorService::~TMonitorService() = default;

bool TMonitorService::CheckSettings(bool starting) {
    const std::string path = options_.Settings.Path.string();
    const TSettingsFileCheck file = CheckSettingsFile(options_.Settings.Path);
    std::vector<std::string> problems;
    if (file.State == ESettingsFileState::TooLarge) {
        // Refused before any of it is read: reading it would hold up the loop.
        problems.push_back("the settings file " + path + " " + file.Reason);
    } else if (file.State == ESettingsFileState::Unreadable ||
               (file.State == ESettingsFileState::Missing &&
                options_.Settings.Source == ESettingsSource::Given)) {
        problems.push_back("cannot read the settings file " + path + ": " + file.Reason);
    } else {
        if (file.State == ESettingsFileState::Missing) {
            output_.Message(EEventLevel::Warning,
                            "no settings file " + path + "; using the defaults");
        }
        // One read of the file for the checks of all its values.
        const TSettingsSnapshot snapshot(core_.Store());
        if (const auto noSettings = NoSettingsProblem(snapshot)) {
            problems.push_back("the settings file " + path + " " + *noSettings);
        } else {
            for (const std::string& problem :
                 SettingsProblems(ReadRuntimeSettings(snapshot), options_.Metrics.has_value())) {
                problems.push_back(path + ": " + problem);
            }
        }
    }
    for (const std::string& problem : problems) {
        output_.Message(EEventLevel::Error, problem);
    }
    if (!problems.empty() && !starting) {
        output_.Message(EEventLevel::Error, "settings not reloaded; the running ones stay");
    }
    return problems.empty();
}

bool TMonitorService::ServeMetrics() {
    const TMonitorMetrics::TChange change = metrics_.Serve(options_.Metrics);
    switch (change.Kind) {
    case TMonitorMetrics::EChange::Unchanged:
        break;
    case TMonitorMetrics::EChange::Started:
        output_.Message(EEventLevel::Info, "metrics at http://" + change.Text + "/metrics");
        break;
    case TMonitorMetrics::EChange::Stopped:
        output_.Message(EEventLevel::Notice, "metrics no longer served");
        break;
    case TMonitorMetrics::EChange::Failed:
        output_.Message(EEventLevel::Error, "cannot serve metrics on " + change.Text);
        return false;
    }
    return true;
}

bool TMonitorService::Start() {
    if (!CheckSettings(true) || !ServeMetrics()) {
        return false;
    }
    const TStoredRuntimeSettings stored = ReadRuntimeSettings(core_.Store());
    output_.Message(EEventLevel::Info,
                    "irigmond " IRIGMON_VERSION " with " + options_.Settings.Path.string() + ": " +
                        InputText(stored) + ", logs in " + LogFolderText(stored.DataDirectory) +
                        " (" + (stored.UseUTC ? "UTC" : "local time") + ", new names at minute " +
                        ToUtf8(stored.LogStartMinute) + ")");
    try {
        // Nothing is open yet, so no port is reopened under a new name.
        core_.ApplySettings();
        // A port that does not open is tried again every 2 s; the event lines
        // tell the port's state.
        core_.Start();
    } catch (const std::exception& error) {
        output_.Event(EEventLevel::Error, std::string("start: ") + error.what());
    }
    Watch();
    return true;
}

void TMonitorService::Reload() {
    if (exitStatus_) {
        return;
    }
    output_.Message(EEventLevel::Notice, "reloading " + options_.Settings.Path.string());
    if (!CheckSettings(false)) {
        return;
    }
    try {
        // A new port name closes the old port and opens the new one at once;
        // when that fails, the new name is tried again every 2 s.
        if (!core_.ApplySettings()) {
            output_.Event(EEventLevel::Error, "reload: " + OpenErrorText(core_.Port()));
        }
    } catch (const std::exception& error) {
        output_.Event(EEventLevel::Error, std::string("reload: ") + error.what());
    }
    ServeMetrics();
    Watch();
    output_.Message(EEventLevel::Notice, "settings applied: " + InputText(core_.Applied()) +
                                             ", next logs " + ToUtf8(core_.CsvLogFileName()));
}

int TMonitorService::Stop() {
    if (exitStatus_) {
        return *exitStatus_;
    }
    const TUnwrittenLines unwritten = core_.Shutdown();
    const uint64_t frames = core_.Health().SinceStart().Frames;
    if (unwritten.Lines == 0) {
        output_.Message(EEventLevel::Info, "stopped after " + std::to_string(frames) +
                                               " frames; every log line is written");
        exitStatus_ = 0;
        return 0;
    }
    std::string message = "stopped after " + std::to_string(frames) + " frames; " +
                          std::to_string(unwritten.Lines) + " log lines could not be written (" +
                          unwritten.Error + "). They were meant for:";
    for (const std::u16string& file : unwritten.Files) {
        message += "\n  " + ToUtf8(file);
    }
    output_.Message(EEventLevel::Error, message);
    exitStatus_ = 1;
    return 1;
}

void TMonitorService::Tick() {
    Watch();
    for (const TEventLimiter::TDue& due : limiter_.TakeDue()) {
        const auto level = levels_.find(due.Kind);
        output_.Event(level == levels_.end() ? EEventLevel::Info : level->second, due.Line);
    }
}

void TMonitorService::Watch() {
    Report(watcher_.StateChanged(core_.Port(), core_.LogHealth(), MonotonicNs()));
}

void TMonitorService::Report(const std::vector<TServiceEvent>& events) {
    for (const TServiceEvent& event : events) {
        levels_[event.Kind] = event.Level;
        if (const auto line = limiter_.Offer(event.Kind, event.Text)) {
            output_.Event(event.Level, *line);
        }
    }
}
