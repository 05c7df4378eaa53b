#pragma once
// The live program's core writing real logs: a monitor session with raw and
// decoded logging on, fed the simulated device's bytes in the pieces a serial
// port hands over, writing its .txt and .csv logs into a temporary folder.

#include "app/fake_serial_port.h"
#include "common/text.h"
#include "core/monitor_session.h"
#include "settings/typed_settings.h"
#include "support/temp_dir.h"
#include "support/test_files.h"
#include "tools/irigsim/device_stream.h"
#include "tools/irigsim/utc_time.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class TLiveRecording {
public:
    // The log clock reads `clock` until Rotate moves it.
    explicit TLiveRecording(const TLogTime& clock) : now_(clock) {
        std::filesystem::create_directory(dir_ / "logs");
        const TSettingsStore store(dir_ / "irigmon.ini");
        WriteSetting(store, ESetting::DataDirectory, FromUtf8((dir_ / "logs").string() + "/"));
        WriteFlag(store, ESetting::LogRawData, true);
        WriteFlag(store, ESetting::LogDecodedData, true);
        WriteFlag(store, ESetting::GoOnlineAtStartup, false);
        session_.emplace(
            port_, TMonitorSession::TOutlets{}, store, [this](bool) { return now_; },
            TLogBacklog::TLimits{},
            [this] {
                return TArrivalTime{realtimeNs_, monotonicNs_};
            });
        session_->ApplySettings();
        session_->Start();
    }

    // Everything the device sends for `seconds` seconds of its run from `start`
    // (an ISO UTC time such as 2024-12-31T23:59:58Z).
    void Play(const std::string& start, int seconds, const TDeviceFaults& device = {},
              const TLineFaults& line = {}, const TControlFields& control = {}) {
        TDeviceStream stream(control, line, device);
        const int64_t first = ParseUtcTimestamp(start).value_or(0);
        // The PC's clock, like any POSIX clock, shows 23:59:59 again during an
        // inserted leap second, when the frame of 23:59:59 is handed over;
        // the run's clock counts on.
        const int64_t leapDayEnd = device.InsertLeapSecond ? (first / 86400 + 1) * 86400 : -1;
        for (int i = 0; i < seconds; ++i) {
            ArriveAfter(first + i, leapDayEnd >= 0 && first + i >= leapDayEnd - 1);
            Receive(stream.Next(first + i).Bytes);
        }
    }

    // What is received next arrives as a device that forwards what it reads
    // hands over the frame due at `second` of the run's clock: at the next
    // on-time mark, and a little.
    void ArriveAfter(int64_t second, bool pastLeapSecond = false) {
        monotonicNs_ = (second + 1) * 1'000'000'000 + 20'000'000;
        realtimeNs_ = monotonicNs_ - (pastLeapSecond ? 1'000'000'000 : 0);
    }

    // Bytes as the port reads them: in pieces of a few characters, so that
    // packets are cut across reads as on a real line.
    void Receive(std::string_view bytes) {
        constexpr size_t Piece = 13;
        for (size_t at = 0; at < bytes.size(); at += Piece) {
            session_->ReceiveBytes(bytes.substr(at, Piece));
        }
    }

    // Bytes the port hands over in one read.
    void ReceiveOneRead(std::string_view bytes) { session_->ReceiveBytes(bytes); }

    // The once-a-second tick at the log clock's new reading: at minute 57
    // (the default start minute) both logs get new names.
    void Tick(const TLogTime& clock) {
        now_ = clock;
        session_->Tick();
    }

    // Ends the session: every line is in its log.
    void Stop() { session_->Shutdown(); }

    // The raw and the decoded logs written, in name order (which is time
    // order); not the health logs.
    std::vector<std::filesystem::path> RawLogs() const { return LogsIn(dir_ / "logs", ".txt"); }
    std::vector<std::filesystem::path> CsvLogs() const { return LogsIn(dir_ / "logs", ".csv"); }

    const TempDir& Dir() const { return dir_; }

private:
    TempDir dir_;
    TFakeSerialPort port_;
    TLogTime now_;
    int64_t realtimeNs_ = 0;
    int64_t monotonicNs_ = 0;
    std::optional<TMonitorSession> session_;
};
