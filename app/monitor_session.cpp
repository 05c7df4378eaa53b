#include "app/monitor_session.h"

#include "settings/typed_settings.h"

TMonitorSession::TMonitorSession(ISerialPort& port, TOutlets outlets, TSettingsStore store,
                                 TLogClock clock, TLogBacklog::TLimits backlogLimits)
    : ComPort1(port), outlets_(std::move(outlets)), store_(std::move(store)),
      clock_(std::move(clock)),
      framer_([this](const std::u16string& packet) { assembler_.assemble_data(packet); }),
      assembler_([this](const std::u16string& frame) { mainloop(frame); },
                 [this](const std::u16string& packet) { WriteRawLine(packet); }),
      backlog_(backlogLimits) {}

void TMonitorSession::mainloop(const std::u16string& IRIGData) {
    const TDecodedFrame frame = DecodeFrame(IRIGData);
    if (outlets_.ShowFrame) {
        outlets_.ShowFrame(FormatDisplayTexts(frame));
    }
    const std::u16string record = FormatCsvRecord(frame);
    if (runtime_.LogDecodedData) {
        WriteLog(CsvLogFileName_, CsvHeader, record);
    }
}

void TMonitorSession::WriteRawLine(const std::u16string& packet) {
    if (runtime_.LogRawData) {
        WriteLog(RawLogFileName_, std::nullopt, packet);
    }
}

void TMonitorSession::WriteLog(const std::u16string& fileName,
                               std::optional<std::u16string_view> header,
                               const std::u16string& line) {
    const size_t waitingBefore = backlog_.WaitingLines();
    const std::string errorBefore = backlog_.LastError();
    backlog_.Append(fileName, header, line);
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
    const TStoredRuntimeSettings stored = ReadRuntimeSettings(store_);
    try {
        ComPort1.SetPort(stored.PortName);
    } catch (const EComPort& error) {
        openFailure_ = {TPortProblem::EKind::OpenFailed, error.ErrorCode(), {}};
        NotifyStateChanged();
        throw;
    }
    ComPort1.SetBaudRate(9600);
    ComPort1.SetParityNone();
    ComPort1.SetOneStopBit();
    runtime_.DataDirectory = stored.DataDirectory;
    runtime_.LogStartMinute = stored.LogStartMinute;
    runtime_.UseUTC = stored.UseUTC;
    runtime_.LogDecodedData = stored.LogDecodedData;
    runtime_.LogRawData = stored.LogRawData;
    RecomputeLogFileNames();
    if (stored.GoOnlineAtStartup) {
        OpenPort();
    }
    NotifyStateChanged();
}

void TMonitorSession::RecomputeLogFileNames() {
    // One reading of the clock and the identity for both names: they change as a pair.
    const std::u16string base =
        MakeFileName(runtime_.DataDirectory, runtime_.UseUTC, clock_, store_);
    RawLogFileName_ = base + u".txt";
    CsvLogFileName_ = base + u".csv";
}

void TMonitorSession::Tick() {
    if (IsRotationDue(runtime_.LogStartMinute, clock_(runtime_.UseUTC))) {
        RecomputeLogFileNames();
    }
    if (backlog_.WaitingLines() > 0) {
        const size_t waitingBefore = backlog_.WaitingLines();
        backlog_.Flush();
        if (waitingBefore != backlog_.WaitingLines()) {
            NotifyStateChanged();
        }
    }
}

void TMonitorSession::OpenPort() {
    try {
        ComPort1.Open();
        fault_ = {};
        openFailure_ = {};
    } catch (const EComPort& error) {
        openFailure_ = {TPortProblem::EKind::OpenFailed, error.ErrorCode(), {}};
        if (outlets_.OpenFailed) {
            outlets_.OpenFailed(Port());
        }
    }
}

void TMonitorSession::Toggle() {
    RecomputeLogFileNames();
    if (toggleStops_) {
        ComPort1.Close();
        toggleStops_ = false;
    } else {
        toggleStops_ = true;
        OpenPort();
    }
    NotifyStateChanged();
}

void TMonitorSession::Start() {
    RecomputeLogFileNames();
    OpenPort();
    NotifyStateChanged();
}

void TMonitorSession::Stop() {
    if (ComPort1.Connected()) {
        ComPort1.Close();
    }
    NotifyStateChanged();
}

void TMonitorSession::PortClosedByFault(TPortProblem problem) {
    fault_ = std::move(problem);
    NotifyStateChanged();
}

TUnwrittenLines TMonitorSession::Shutdown() {
    if (ComPort1.Connected()) {
        ComPort1.Close();
    }
    if (backlog_.WaitingLines() == 0 || backlog_.Flush(true)) {
        return {};
    }
    return {backlog_.WaitingLines(), backlog_.LastError(), backlog_.WaitingFiles()};
}

TPortStatus TMonitorSession::Port() const {
    TPortStatus status;
    status.PortName = ComPort1.Port();
    if (ComPort1.Connected()) {
        status.State = EPortState::Open;
        return status;
    }
    status.Fault = fault_;
    status.OpenFailure = openFailure_;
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
    }
    return health;
}
