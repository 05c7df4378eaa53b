#pragma once
// Everything the main window does that needs no widget: the serial line's
// packets, frame decoding and logging, the settings step, the log file names
// and their rotation, and the start/stop commands. The window only shows what
// this reports and forwards the user's commands.

#include "app/serial/packet_framer.h"
#include "app/serial/serial_port.h"
#include "decode/frame_output.h"
#include "decode/packet_assembler.h"
#include "logs/log_backlog.h"
#include "logs/log_naming.h"

#include <functional>
#include <string>
#include <string_view>

// The settings the running program works with; empty and off until the
// settings step first runs.
struct TRuntimeSettings {
    bool UseUTC = false;
    bool LogDecodedData = false;
    bool LogRawData = false;
    std::u16string DataDirectory;
    std::u16string LogStartMinute;
};

class TMonitorSession {
public:
    struct TOutlets {
        // The fourteen value-label texts of a decoded frame.
        std::function<void(const TDisplayTexts&)> ShowFrame;
        // A modal warning ("Can not open port!").
        std::function<void(const std::u16string&)> ShowWarning;
        // The log backlog's state changed (see LogNotice).
        std::function<void()> LogStateChanged;
    };

    TMonitorSession(ISerialPort& port, TOutlets outlets, TLogClock clock = GetLogTime,
                    TLogBacklog::TLimits backlogLimits = {});

    // Bytes read from the serial port.
    void ReceiveBytes(std::string_view bytes) { ComDataPacket1.ReceiveBytes(bytes); }
    // One complete packet from the framer.
    void ComDataPacket1Packet(const std::u16string& Str) { assemble_data(Str); }
    void assemble_data(const std::u16string& IRIG_chunk) { assembler_.assemble_data(IRIG_chunk); }
    // Decodes, shows and logs one frame text.
    void mainloop(const std::u16string& IRIGData);

    // Applies the stored settings. A failed reopen under a changed port name
    // raises EComPort; a failed open for going online shows the warning.
    void LoadSettings();
    void RecomputeLogFileNames();
    // Once a second: rotation of the log names, and a catch-up of waiting lines.
    void tmrFileNameChangeTimer();

    // The Start/Stop button's caption is its only state.
    void btnStartClick();
    const std::u16string& btnStartCaption() const { return btnStartCaption_; }
    void Startmonitoring1Click();
    void Stopmonitoring1Click();

    // Closes the port and writes what the backlog still holds. Returns the
    // message for the user when lines could not be written, else empty.
    std::u16string Shutdown();

    // One line for the window while log lines wait or were lost; empty otherwise.
    std::u16string LogNotice() const;

    const TRuntimeSettings& Runtime() const { return runtime_; }
    const std::u16string& RawLogFileName() const { return RawLogFileName_; }
    const std::u16string& CsvLogFileName() const { return CsvLogFileName_; }
    const TPacketFramer& Framer() const { return ComDataPacket1; }
    const TPacketAssembler& Assembler() const { return assembler_; }
    const TLogBacklog& Backlog() const { return backlog_; }

private:
    void OpenPortOrWarn();
    void WriteRawLine(const std::u16string& packet);
    void WriteLog(const std::u16string& fileName, std::optional<std::u16string_view> header,
                  const std::u16string& line);

    ISerialPort& ComPort1;
    TOutlets outlets_;
    TLogClock clock_;
    TPacketFramer ComDataPacket1;
    TPacketAssembler assembler_;
    TLogBacklog backlog_;
    TRuntimeSettings runtime_;
    std::u16string RawLogFileName_;
    std::u16string CsvLogFileName_;
    std::u16string btnStartCaption_ = u"Start";
};
