#pragma once
// Everything the monitor does that needs no widget: the serial line's packets,
// frame decoding and logging, the settings step, the log file names and their
// rotation, and the start/stop commands. It reports its state as data; the
// window (or the service) words it.

#include "audio/audio_capture.h"
#include "core/audio_input.h"
#include "core/session_settings.h"
#include "decode/frame_output.h"
#include "decode/packet_assembler.h"
#include "health/health_monitor.h"
#include "logs/log_backlog.h"
#include "logs/log_naming.h"
#include "logs/log_rotation.h"
#include "serial/packet_framer.h"
#include "serial/serial_port.h"
#include "settings/ini_functions.h"
#include "settings/settings_snapshot.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The moment bytes arrived: the system's real-time and monotonic clocks.
using TArrivalClock = std::function<TArrivalTime()>;
TArrivalTime SystemArrivalTime();

enum class EPortState { Closed, Open, ClosedByFault };

struct TPortStatus {
    EPortState State = EPortState::Closed;
    std::u16string PortName;
    // What closed the port last, and why the last open failed; both are
    // cleared when the port opens.
    TPortProblem Fault;
    TPortProblem OpenFailure;
    // Monitoring is wanted but the port is not open (missing at start, lost,
    // busy or refused): it is tried again every ReconnectIntervalNs until it
    // opens or the user stops.
    bool Reconnecting = false;
    // Open again by a retry after a fault (until the user stops or starts).
    bool Reconnected = false;
    // The serial port, or the sound card that stands in its place; its name
    // is then the ALSA device's.
    EInput Input = EInput::Serial;
};

inline constexpr int64_t ReconnectIntervalNs = 2'000'000'000;
// A port that is open yet brought no frame for this long has a silent line.
inline constexpr int64_t SilenceAfterNs = 10'000'000'000;

// Lines that could not reach their logs yet.
struct TLogHealth {
    size_t WaitingLines = 0;
    uint64_t LostLines = 0;
    // The most recent failure among the logs that hold lines back (empty
    // while nothing waits), and every such log with its own lines and error.
    std::u16string HeldBackFile;
    std::string Error;
    std::vector<TLogFileState> HeldBack;
};

// What the end of a session could not write.
struct TUnwrittenLines {
    size_t Lines = 0;
    std::string Error;
    std::deque<std::u16string> Files;
};

// The settings file as the last ApplySettings read it: the front ends tell of
// a file that holds no settings or is far too large.
struct TSettingsFileState {
    TSettingsFileRead::EState File = TSettingsFileRead::EState::Missing;
    uint64_t Bytes = 0;
    bool KnownSection = false;
    // Read, yet without a section the catalogue knows: only defaults apply.
    bool HoldsNoSettings() const {
        return File == TSettingsFileRead::EState::Read && !KnownSection;
    }
    bool TooLarge() const { return Bytes > MaxSettingsFileBytes; }
};

class TMonitorSession {
public:
    // Set up by name; an outlet left out is not called.
    struct TOutlets {
        // A decoded frame's fields, for the fourteen value labels.
        std::function<void(const TDecodedFrame&)> ShowFrame{};
        // An open that the user asked for failed (the window warns); a retry
        // that fails is no such open.
        std::function<void(const TPortStatus&)> OpenFailed{};
        // The port's state, the logs' health or the settings' problems changed.
        std::function<void()> StateChanged{};
        // A frame's clock health, once it and the rest of its read were
        // shown, checked and logged.
        std::function<void(const THealthVerdict&)> FrameChecked{};
    };

    // `audio`: the sound card that Input=Audio reads; without one the
    // session reads the serial port whatever the settings say.
    TMonitorSession(ISerialPort& port, TOutlets outlets, TSettingsStore store = {},
                    TLogClock clock = GetLogTime, TLogBacklog::TLimits backlogLimits = {},
                    TArrivalClock arrivalClock = SystemArrivalTime, IAudioInput* audio = nullptr);

    // Bytes read from the serial port. The lines of one read go to each log
    // in one append, before this returns.
    void ReceiveBytes(std::string_view bytes);
    // The frames the sound card's demodulator read, and the capture's state
    // after them. Each frame's text is one raw line and, unless the capture's
    // stop cut it, is decoded and checked against its on-time mark as a frame
    // of the serial line is against its arrival.
    void ReceiveAudioFrames(std::span<const TAudioFrame> frames, const TAudioCaptureStatus& status);

    // Applies the stored settings. A failed reopen under a changed port name
    // raises EComPort (and the new name is tried again every 2 s); a failed
    // open for going online is reported through OpenFailed.
    void ApplySettings();
    // Opens the port (new log names first); Stop closes it and ends any
    // retries.
    void Start();
    void Stop();
    // The Start/Stop button: stops while the port is open, starts otherwise
    // (a failed start while retrying leaves the retries going).
    void Toggle();
    // What Start and Stop would do now.
    bool CanStart() const { return !Input().Connected(); }
    bool CanStop() const { return Input().Connected() || monitoring_; }
    // Once a second: rotation of the log names when a rotation moment has
    // passed since the names were made, a catch-up of waiting lines, and
    // another try of a port that monitoring wants but is not open.
    void Tick();
    // The port closed itself.
    void PortClosedByFault(TPortProblem problem);

    // Closes the port for good (no more retries) and writes what the backlog
    // still holds.
    TUnwrittenLines Shutdown();

    TPortStatus Port() const;
    TLogHealth LogHealth() const;
    // The stored settings as last applied; empty and off until first applied.
    const TStoredRuntimeSettings& Runtime() const { return runtime_; }
    const std::u16string& RawLogFileName() const { return rawLog_.Name(); }
    const std::u16string& CsvLogFileName() const { return csvLog_.Name(); }
    const std::u16string& HealthLogFileName() const { return healthLog_.Name(); }
    const TSettingsStore& Store() const { return store_; }
    // Stored values that cannot work, as of the last ApplySettings.
    const std::vector<TSettingProblem>& SettingProblems() const { return settingProblems_; }
    const TSettingsFileState& SettingsFile() const { return settingsFile_; }
    const THealthMonitor& Health() const { return health_; }
    // Where the time code comes from, as last applied.
    EInput InputKind() const { return input_; }
    // The sound card's capture as last read; empty unless the input is Audio
    // and the card has been read since it was chosen.
    const std::optional<TAudioCaptureStatus>& Audio() const { return audioStatus_; }

private:
    // The port or the sound card, as the input is.
    ISerialPort& Input() const;
    bool OnTimeMarks() const { return input_ == EInput::Audio; }
    // What a frame read off the signal is judged against: its on-time mark,
    // corrected for the card's delay, on both clocks.
    TArrivalTime OnTimeArrival(const TAmFrame& frame, const TArrivalTime& now) const;
    // The identity is read afresh (MakeFileName) unless the caller has just
    // read it: a change made by hand shows in the next names.
    void RecomputeLogFileNames(const TLogClock& clock);
    void RecomputeLogFileNames(const TLogClock& clock, const TLogIdentity& identity);
    void RecomputeLogFileNames() { RecomputeLogFileNames(clock_); }
    void NameLogs(const TLogTime& madeAt, const std::u16string& base);
    // Decodes and shows one frame text of the read being handled, and
    // collects its lines.
    void mainloop(const std::u16string& IRIGData);
    // An open the user asked for: a failure is told through OpenFailed, and
    // the port is tried again from Tick.
    void OpenPort();
    // Opens the port; false, with the reason kept, when it stays closed.
    bool TryOpen();
    void RetryOpen();
    // Appends each log's lines of the read being handled, one
    // append a log.
    void WritePendingLines();
    void WriteLogLines(const TLogFile& file, std::optional<std::u16string_view> header,
                       std::vector<std::u16string>& pending);
    // Judges the frames that ended in the read being handled against its
    // arrival and collects their health records.
    std::vector<THealthVerdict> CheckFramesOfRead();
    void TellFramesChecked(const std::vector<THealthVerdict>& verdicts);
    void NoteLogChange(size_t waitingBefore, const std::string& errorBefore);
    void NotifyStateChanged();

    ISerialPort& ComPort1;
    IAudioInput* audio_;
    EInput input_ = EInput::Serial;
    int64_t audioLatencyNs_ = 0;
    std::optional<TAudioCaptureStatus> audioStatus_;
    TOutlets outlets_;
    TSettingsStore store_;
    TLogClock clock_;
    TArrivalClock arrivalClock_;
    TArrivalTime arrival_{};
    TPacketFramer framer_;
    TPacketAssembler assembler_;
    TLogBacklog backlog_;
    THealthMonitor health_;
    TStoredRuntimeSettings runtime_;
    std::vector<TSettingProblem> settingProblems_;
    TSettingsFileState settingsFile_;
    TLogFile rawLog_;
    TLogFile csvLog_;
    TLogFile healthLog_;
    // When the names change: at the next rotation moment after they were made.
    TLogRotation rotation_;
    // The lines of the read being handled, appended together at its end.
    std::vector<std::u16string> pendingRaw_;
    std::vector<std::u16string> pendingCsv_;
    std::vector<std::u16string> pendingHealth_;
    // The frames of the read being handled, checked on their own so far.
    std::vector<THealthVerdict> framesOfRead_;
    // The user wants the port open: while it is not, it is tried again every
    // ReconnectIntervalNs.
    bool monitoring_ = false;
    bool reconnected_ = false;
    int64_t nextRetryNs_ = 0;
    TPortProblem fault_;
    TPortProblem openFailure_;
};
