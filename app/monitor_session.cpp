#include "app/monitor_session.h"

#include "common/text.h"
#include "settings/ini_functions.h"

namespace {
const std::u16string General = u"General";
}

TMonitorSession::TMonitorSession(ISerialPort& port, TOutlets outlets, TLogClock clock,
                                 TLogBacklog::TLimits backlogLimits)
    : ComPort1(port), outlets_(std::move(outlets)), clock_(std::move(clock)),
      ComDataPacket1([this](const std::u16string& packet) { ComDataPacket1Packet(packet); }),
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
    // Tell the window only when what it shows changes, not on every line.
    if (outlets_.LogStateChanged &&
        (waitingBefore != backlog_.WaitingLines() || errorBefore != backlog_.LastError())) {
        outlets_.LogStateChanged();
    }
}

void TMonitorSession::LoadSettings() {
    ComDataPacket1.SetStopString(u"\r");
    ComDataPacket1.SetStartString(u"\n");
    ComPort1.SetPort(ReadIniString(General, u"Com port", u"COM1"));
    ComPort1.SetBaudRate(9600);
    ComPort1.SetParityNone();
    ComPort1.SetOneStopBit();
    runtime_.DataDirectory = ReadIniString(General, u"Data Directory", u"");
    runtime_.LogStartMinute = ReadIniString(General, u"Log Start Minute", u"57");
    runtime_.UseUTC = FlagNotZero(ReadIniString(General, u"Use UTC", u"1"));
    runtime_.LogDecodedData = FlagNotZero(ReadIniString(General, u"Log Decoded Data", u"1"));
    runtime_.LogRawData = FlagNotZero(ReadIniString(General, u"Log Raw Data", u"1"));
    RecomputeLogFileNames();
    if (FlagExactlyOne(ReadIniString(General, u"Go online at Startup", u"1"))) {
        OpenPortOrWarn();
    }
}

void TMonitorSession::RecomputeLogFileNames() {
    RawLogFileName_ = MakeFileName(runtime_.DataDirectory, runtime_.UseUTC, clock_) + u".txt";
    CsvLogFileName_ = MakeFileName(runtime_.DataDirectory, runtime_.UseUTC, clock_) + u".csv";
}

void TMonitorSession::tmrFileNameChangeTimer() {
    if (IsRotationDue(runtime_.LogStartMinute, clock_(runtime_.UseUTC))) {
        RecomputeLogFileNames();
    }
    if (backlog_.WaitingLines() > 0) {
        const size_t waitingBefore = backlog_.WaitingLines();
        backlog_.Flush();
        if (outlets_.LogStateChanged && waitingBefore != backlog_.WaitingLines()) {
            outlets_.LogStateChanged();
        }
    }
}

void TMonitorSession::OpenPortOrWarn() {
    try {
        ComPort1.Open();
    } catch (const EComPort&) {
        if (outlets_.ShowWarning) {
            outlets_.ShowWarning(u"Can not open port!");
        }
    }
}

void TMonitorSession::btnStartClick() {
    RecomputeLogFileNames();
    if (btnStartCaption_ == u"Stop") {
        ComPort1.Close();
        btnStartCaption_ = u"Start";
    } else if (btnStartCaption_ == u"Start") {
        btnStartCaption_ = u"Stop";
        OpenPortOrWarn();
    }
}

void TMonitorSession::Startmonitoring1Click() {
    RecomputeLogFileNames();
    OpenPortOrWarn();
}

void TMonitorSession::Stopmonitoring1Click() {
    if (ComPort1.Connected()) {
        ComPort1.Close();
    }
}

std::u16string TMonitorSession::Shutdown() {
    if (ComPort1.Connected()) {
        ComPort1.Close();
    }
    if (backlog_.WaitingLines() == 0 || backlog_.Flush(true)) {
        return {};
    }
    std::u16string message = FromUtf8(std::to_string(backlog_.WaitingLines())) +
                             u" log lines could not be written (" + FromUtf8(backlog_.LastError()) +
                             u"). They were meant for:";
    for (const std::u16string& file : backlog_.WaitingFiles()) {
        message += u"\n" + file;
    }
    return message;
}

std::u16string TMonitorSession::LogNotice() const {
    std::u16string notice;
    if (backlog_.WaitingLines() > 0) {
        // Name the log unless the error's own message already does.
        const std::u16string error = FromUtf8(backlog_.LastError());
        const std::u16string& file = backlog_.LastErrorFile();
        notice = u"Log not written: " +
                 (error.find(file) != std::u16string::npos ? error : file + u": " + error) + u". " +
                 FromUtf8(std::to_string(backlog_.WaitingLines())) +
                 u" lines waiting; they are written as soon as the log can be written again.";
    }
    if (backlog_.DroppedLines() > 0) {
        notice += (notice.empty() ? u"" : u" ") +
                  FromUtf8(std::to_string(backlog_.DroppedLines())) +
                  u" lines lost: the backlog was full.";
    }
    return notice;
}
