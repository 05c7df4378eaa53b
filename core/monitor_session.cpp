#include "core/monitor_session.h"

#include "health/health_record.h"
#include "settings/typed_settings.h"

#include <ctime>

TArrivalTime SystemArrivalTime() {
    timespec real{};
    timespec mono{};
    clock_gettime(CLOCK_REALTIME, &real);
    // Counts on through a suspend, so a resumed machine finds the frames it
    // missed rather than a step of the device's clock.
    clock_gettime(CLOCK_BOOTTIME, &mono);
    const auto ns = [](const timespec& t) {
        return static_cast<int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
    };
    return {ns(real), ns(mono)};
}

TMonitorSession::TMonitorSession(ISerialPort& port, TOutlets outlets, TSettingsStore store,
                                 TLogClock clock, TLogBacklog::TLimits backlogLimits,
                                 TArrivalClock arrivalClock, IAudioInput* audio)
    : ComPort1(port), audio_(audio), outlets_(std::move(outlets)), store_(std::move(store)),
      clock_(std::move(clock)), arrivalClock_(std::move(arrivalClock)),
      framer_([this](const std::u16string& packet) { assembler_.assemble_data(packet); }),
      assembler_([this](const std::u16string& frame) { mainloop(frame); },
                 [this](const std::u16string& packet) {
                     if (runtime_.LogRawData) {
                         pendingRaw_.push_back(packet);
                     }
                 }),
      backlog_(backlogLimits) {}

void TMonitorSession::ReceiveBytes(std::string_view bytes) {
    // The moment the bytes were handed over: what the frame completed by them
    // is measured against.
    arrival_ = arrivalClock_();
    try {
        framer_.ReceiveBytes(bytes);
    } catch (...) {
        // The frames of the read are judged, and the lines collected go out,
        // even when a packet's handling fails.
        CheckFramesOfRead();
        WritePendingLines();
        throw;
    }
    const std::vector<THealthVerdict> verdicts = CheckFramesOfRead();
    WritePendingLines();
    TellFramesChecked(verdicts);
}

void TMonitorSession::ReceiveAudioFrames(std::span<const TAudioFrame> frames,
                                         const TAudioCaptureStatus& status) {
    audioStatus_ = status;
    if (frames.empty()) {
        return;
    }
    const TArrivalTime now = arrivalClock_();
    std::vector<THealthVerdict> verdicts;
    try {
        for (const TAudioFrame& audio : frames) {
            const TAmFrame& frame = audio.Frame;
            if (runtime_.LogRawData) {
                pendingRaw_.push_back(frame.Text);
            }
            // The stop cut it: the rest was never received, as with the
            // packets of a frame the serial port closed in.
            if (frame.State == EAmFrameState::Cut && frame.Fault == EAmFault::EndOfSignal) {
                continue;
            }
            arrival_ = frame.HasOnTime ? OnTimeArrival(frame, now) : now;
            // A faulty frame, or one cut inside the signal, is a damaged frame
            // text: it fails the shape check.
            mainloop(frame.Text);
            for (THealthVerdict& verdict : CheckFramesOfRead()) {
                verdicts.push_back(std::move(verdict));
            }
        }
    } catch (...) {
        CheckFramesOfRead();
        WritePendingLines();
        throw;
    }
    WritePendingLines();
    TellFramesChecked(verdicts);
}

TArrivalTime TMonitorSession::OnTimeArrival(const TAmFrame& frame, const TArrivalTime& now) const {
    const int64_t realtimeNs = frame.OnTimeNs - audioLatencyNs_;
    return {.RealtimeNs = realtimeNs,
            .MonotonicNs = now.MonotonicNs - (now.RealtimeNs - realtimeNs),
            .SharedRead = false,
            .OnTimeMark = true};
}

ISerialPort& TMonitorSession::Input() const {
    if (input_ == EInput::Audio && audio_) {
        return *audio_;
    }
    return ComPort1;
}

void TMonitorSession::mainloop(const std::u16string& IRIGData) {
    const TDecodedFrame frame = DecodeFrame(IRIGData);
    if (outlets_.ShowFrame) {
        outlets_.ShowFrame(frame);
    }
    if (runtime_.LogDecodedData) {
        pendingCsv_.push_back(FormatCsvRecord(frame));
    }
    // Checked once the read is done: whether another frame ended in it
    // decides whether its arrival can be trusted.
    framesOfRead_.push_back(CheckFrameAlone(IRIGData, frame, health_.Settings()));
}

std::vector<THealthVerdict> TMonitorSession::CheckFramesOfRead() {
    // Taken out first: a failure must not leave frames to be checked twice.
    std::vector<THealthVerdict> verdicts = std::move(framesOfRead_);
    framesOfRead_.clear();
    TArrivalTime arrival = arrival_;
    arrival.SharedRead = verdicts.size() > 1;
    for (THealthVerdict& verdict : verdicts) {
        verdict = health_.Check(std::move(verdict), arrival);
        if (runtime_.LogHealthData) {
            pendingHealth_.push_back(FormatHealthRecord(verdict, OnTimeMarks()));
        }
    }
    return verdicts;
}

void TMonitorSession::TellFramesChecked(const std::vector<THealthVerdict>& verdicts) {
    if (outlets_.FrameChecked) {
        for (const THealthVerdict& verdict : verdicts) {
            outlets_.FrameChecked(verdict);
        }
    }
}

void TMonitorSession::WritePendingLines() {
    WriteLogLines(rawLog_, std::nullopt, pendingRaw_);
    WriteLogLines(csvLog_, CsvHeader, pendingCsv_);
    WriteLogLines(healthLog_, HealthLogHeader(OnTimeMarks()), pendingHealth_);
}

void TMonitorSession::WriteLogLines(const TLogFile& file, std::optional<std::u16string_view> header,
                                    std::vector<std::u16string>& pending) {
    if (pending.empty()) {
        return;
    }
    // Taken out first: a failing append must not leave the lines to be written twice.
    const std::vector<std::u16string> lines = std::move(pending);
    pending.clear();
    const size_t waitingBefore = backlog_.WaitingLines();
    const std::string errorBefore = backlog_.LastError();
    backlog_.AppendLines(file, header, lines);
    NoteLogChange(waitingBefore, errorBefore);
}

void TMonitorSession::NoteLogChange(size_t waitingBefore, const std::string& errorBefore) {
    // Tell only when what the logs' health shows changes, not on every line.
    if (waitingBefore != backlog_.WaitingLines() || errorBefore != backlog_.LastError()) {
        NotifyStateChanged();
    }
}

void TMonitorSession::NotifyStateChanged() {
    if (outlets_.StateChanged) {
        outlets_.StateChanged();
    }
}

void TMonitorSession::ApplySettings() {
    framer_.SetStopString(u"\r");
    framer_.SetStartString(u"\n");
    // One read of the file for all the values.
    const TSettingsSnapshot snapshot(store_);
    settingsFile_ = {snapshot.File(), snapshot.FileBytes(), snapshot.HasKnownSection()};
    TStoredRuntimeSettings stored = ReadRuntimeSettings(snapshot);
    // A new input closes the one in use; it is opened in its place once the
    // rest of the settings are in.
    const EInput input = audio_ ? InputOf(stored) : EInput::Serial;
    const bool switching = input != input_;
    const bool reopen = switching && Input().Connected();
    if (switching) {
        Input().Close();
        input_ = input;
        audioStatus_.reset();
    }
    try {
        ComPort1.SetPort(stored.PortName);
        if (audio_) {
            const TAudioInputSettings audio = AudioInputOf(stored);
            audio_->SetInput(audio.Device, audio.Channel);
            audioLatencyNs_ = int64_t{audio.LatencyCorrectionUs} * 1000;
        }
    } catch (const EComPort& error) {
        // The port was open, so monitoring is wanted: the new name is tried
        // again as a start would, with the settings that ran so far.
        openFailure_ = {TPortProblem::EKind::OpenFailed, error.ErrorCode(), {}};
        monitoring_ = true;
        nextRetryNs_ = arrivalClock_().MonotonicNs + ReconnectIntervalNs;
        NotifyStateChanged();
        throw;
    }
    ComPort1.SetBaudRate(9600);
    ComPort1.SetParityNone();
    ComPort1.SetOneStopBit();
    runtime_ = std::move(stored);
    settingProblems_ = CheckStoredSettings(runtime_);
    health_.ApplySettings(HealthSettingsOf(runtime_));
    // A new input writes logs of another form: they start afresh.
    RecomputeLogFileNames(clock_, ReadLogIdentity(snapshot));
    if (reopen) {
        monitoring_ = true;
        if (!TryOpen()) {
            nextRetryNs_ = arrivalClock_().MonotonicNs + ReconnectIntervalNs;
            NotifyStateChanged();
            throw EComPort(openFailure_.Errno);
        }
    }
    if (runtime_.GoOnlineAtStartup) {
        OpenPort();
    }
    NotifyStateChanged();
}

void TMonitorSession::RecomputeLogFileNames(const TLogClock& clock) {
    // One reading of the clock and the identity for all names: they change together.
    const TLogTime madeAt = clock(runtime_.UseUTC);
    NameLogs(madeAt, MakeFileName(
                         runtime_.DataDirectory, runtime_.UseUTC, [madeAt](bool) { return madeAt; },
                         store_));
}

void TMonitorSession::RecomputeLogFileNames(const TLogClock& clock, const TLogIdentity& identity) {
    const TLogTime madeAt = clock(runtime_.UseUTC);
    NameLogs(madeAt, LogBaseName(runtime_.DataDirectory, madeAt, identity));
}

void TMonitorSession::NameLogs(const TLogTime& madeAt, const std::u16string& base) {
    // Lines of the old names go to the old files.
    WritePendingLines();
    rotation_.NamesMade(madeAt);
    rawLog_ = TLogFile(base + u".txt");
    csvLog_ = TLogFile(base + u".csv");
    healthLog_ = TLogFile(base + u".health.csv");
}

void TMonitorSession::Tick() {
    // A tick that misses second :00 (a busy or suspended machine) still
    // rotates, named after the moment it missed.
    if (const auto moment = rotation_.Due(runtime_.LogStartMinute, clock_(runtime_.UseUTC))) {
        RecomputeLogFileNames([at = *moment](bool) { return at; });
    }
    if (backlog_.WaitingLines() > 0) {
        const size_t waitingBefore = backlog_.WaitingLines();
        backlog_.Flush();
        if (waitingBefore != backlog_.WaitingLines()) {
            NotifyStateChanged();
        }
    }
    if (monitoring_ && !Input().Connected()) {
        RetryOpen();
    }
}

void TMonitorSession::RetryOpen() {
    const int64_t now = arrivalClock_().MonotonicNs;
    if (now < nextRetryNs_) {
        return;
    }
    nextRetryNs_ = now + ReconnectIntervalNs;
    // A port that a fault closed goes on with its logs; one that never opened
    // (or not under its new name) starts afresh, as a press of Start would.
    const bool afterFault = fault_.Kind != TPortProblem::EKind::None;
    if (!afterFault) {
        RecomputeLogFileNames();
    }
    const TPortProblem before = openFailure_;
    if (!TryOpen()) {
        // No box: the next try comes by itself. Told only when it fails for
        // another reason than the last time.
        if (before.Kind != openFailure_.Kind || before.Errno != openFailure_.Errno) {
            NotifyStateChanged();
        }
        return;
    }
    reconnected_ = afterFault;
    NotifyStateChanged();
}

bool TMonitorSession::TryOpen() {
    try {
        Input().Open();
    } catch (const EComPort& error) {
        openFailure_ = {TPortProblem::EKind::OpenFailed, error.ErrorCode(), {}};
        return false;
    }
    reconnected_ = false;
    fault_ = {};
    openFailure_ = {};
    // A new opening is a new stream: continuity starts afresh.
    health_.Reset();
    return true;
}

void TMonitorSession::OpenPort() {
    // Wanted from now on, open or not: a port that is not there yet, or that
    // another program holds, is tried again from Tick.
    monitoring_ = true;
    if (TryOpen()) {
        return;
    }
    nextRetryNs_ = arrivalClock_().MonotonicNs + ReconnectIntervalNs;
    if (outlets_.OpenFailed) {
        outlets_.OpenFailed(Port());
    }
}

void TMonitorSession::Toggle() {
    if (Input().Connected()) {
        Stop();
    } else {
        Start();
    }
}

void TMonitorSession::Start() {
    RecomputeLogFileNames();
    OpenPort();
    NotifyStateChanged();
}

void TMonitorSession::Stop() {
    if (Input().Connected()) {
        Input().Close();
    }
    monitoring_ = false;
    reconnected_ = false;
    NotifyStateChanged();
}

void TMonitorSession::PortClosedByFault(TPortProblem problem) {
    fault_ = std::move(problem);
    reconnected_ = false;
    if (monitoring_) {
        nextRetryNs_ = arrivalClock_().MonotonicNs + ReconnectIntervalNs;
    }
    NotifyStateChanged();
}

TUnwrittenLines TMonitorSession::Shutdown() {
    monitoring_ = false;
    if (Input().Connected()) {
        Input().Close();
    }
    WritePendingLines();
    if (backlog_.WaitingLines() == 0 || backlog_.Flush(true)) {
        return {};
    }
    return {backlog_.WaitingLines(), backlog_.LastError(), backlog_.WaitingFiles()};
}

TPortStatus TMonitorSession::Port() const {
    TPortStatus status;
    status.Input = input_;
    status.PortName = Input().Port();
    if (Input().Connected()) {
        status.State = EPortState::Open;
        status.Reconnected = reconnected_;
        return status;
    }
    status.Fault = fault_;
    status.OpenFailure = openFailure_;
    status.Reconnecting = monitoring_;
    if (fault_.Kind != TPortProblem::EKind::None) {
        status.State = EPortState::ClosedByFault;
    }
    return status;
}

TLogHealth TMonitorSession::LogHealth() const {
    TLogHealth health;
    health.WaitingLines = backlog_.WaitingLines();
    health.LostLines = backlog_.DroppedLines();
    if (health.WaitingLines > 0) {
        health.HeldBackFile = backlog_.LastErrorFile();
        health.Error = backlog_.LastError();
        health.HeldBack = backlog_.HeldBackFiles();
    }
    return health;
}
