#pragma once
// The monitor as the window and the service both run it: the serial port, the
// session on it and the session's once-a-second tick, on the event loop's
// thread. What happens is reported as data through the signals; each front
// end words it. An error in handling the port's bytes or the tick is caught
// here and reported: none crosses into Qt's event delivery.

#include "core/audio_port.h"
#include "core/monitor_session.h"
#include "serial/com_port.h"

#include <QObject>
#include <QTimer>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class TMonitorCore : public QObject {
    Q_OBJECT

public:
    explicit TMonitorCore(TSettingsStore store, TLogClock clock = GetLogTime,
                          QObject* parent = nullptr);
    ~TMonitorCore() override;

    // Applies the stored settings. False when the port, open under the old
    // name, could not be opened under the new one: Port() says why, and the
    // new name is tried again every 2 s. Other errors are raised.
    bool ApplySettings();
    // The user's commands (TMonitorSession::Start, Stop, Toggle). A start
    // that fails is told through openFailed and then tried again every 2 s.
    void Start();
    void Stop();
    void Toggle();
    // Stops the tick, hands the session what the port still holds, closes the
    // port for good and writes the lines that wait.
    TUnwrittenLines Shutdown();

    // The serial port (not the sound card) is open: its name cannot change then.
    bool PortConnected() const { return port_.Connected(); }
    bool CanStart() const { return session_.CanStart(); }
    bool CanStop() const { return session_.CanStop(); }
    TPortStatus Port() const { return session_.Port(); }
    TLogHealth LogHealth() const { return session_.LogHealth(); }
    const THealthMonitor& Health() const { return session_.Health(); }
    const TSettingsStore& Store() const { return session_.Store(); }
    const std::vector<TSettingProblem>& SettingProblems() const {
        return session_.SettingProblems();
    }
    const TSettingsFileState& SettingsFile() const { return session_.SettingsFile(); }
    // The sound card's capture and signal; empty unless the input is Audio.
    const std::optional<TAudioCaptureStatus>& Audio() const { return session_.Audio(); }
    // The stored settings as last applied; empty and off until first applied.
    const TStoredRuntimeSettings& Applied() const { return session_.Runtime(); }
    // The decoded log's name; the raw and health logs share its base.
    const std::u16string& CsvLogFileName() const { return session_.CsvLogFileName(); }
    // Why the last read from the port could not be handled (as packetFailed
    // told it); none once a read was handled again.
    const std::optional<std::string>& PacketError() const { return packetError_; }
    // For what reads the whole state at once (the metrics snapshot).
    const TMonitorSession& Session() const { return session_; }

signals:
    // The port's state, the logs' health, the settings' problems or the
    // packet error changed.
    void stateChanged();
    // Once a second, after the session's own tick: for what ages with time.
    void ticked();
    // The fourteen value-label texts of a decoded frame.
    void frameShown(const TDisplayTexts& texts);
    // A frame's clock health, once it and the rest of its read were shown,
    // checked and logged.
    void frameChecked(const THealthVerdict& verdict);
    // An open that the user asked for failed (never a retry), told while
    // what stands in the way is still there.
    void openFailed(const TPortStatus& status);
    // A read from the port could not be handled, or the tick failed. The
    // error's message; empty for an error that carries none.
    void packetFailed(const std::string& error);
    void tickFailed(const std::string& error);

private:
    void ReceiveBytes(std::string_view bytes);
    void ReceiveAudioFrames(std::span<const TAudioFrame> frames, const TAudioCaptureStatus& status);
    // Runs a step of the session on data from the input: a failure is told
    // through packetFailed, the first success after one through stateChanged.
    template <class Step> void Receive(Step&& step);
    void ShowFrame(const TDecodedFrame& frame);
    void Tick();
    void PortClosedByFault(const TPortProblem& problem);
    // Tells the front ends; a slot that fails has missed its own boundary,
    // and its error goes no further.
    static void Tell(const std::function<void()>& tell) noexcept;

    TComPort port_;
    TAudioPort audio_;
    TMonitorSession session_;
    QTimer tick_;
    std::optional<std::string> packetError_;
};
