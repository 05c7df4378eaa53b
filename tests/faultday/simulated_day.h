#pragma once
// A whole day of the simulated device through the live program's core: the
// monitor session with all three logs on, fed each delivery of the device's
// stream as one read at its moment of the true time line, ticked on every
// second, on clocks the day sets. The PC's clocks are those of a machine that
// inserts the leap second as its kernel does: the real-time clock reads
// 23:59:59 once more during it, the monotonic clock counts on.

#include "app/fake_serial_port.h"
#include "core/monitor_session.h"
#include "support/temp_dir.h"
#include "support/test_files.h"
#include "tools/irigsim/delivery_schedule.h"
#include "tools/irigsim/device_stream.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

// What a monitor says about a stretch of frames, as countable findings: a
// failed check by its name ("parity"), a jump with its size ("jump -3"), a gap
// with its frames ("missing 3") and a change of the time quality ("tfom 0>4").
using TFindings = std::map<std::string, int>;

// "bcd, sbs", "2x jump -1", "-" for nothing.
std::string FindingsText(const TFindings& findings);

struct TDayPlan {
    int64_t startSeconds = 0; // the first frame's second of the run's clock
    int64_t frames = 86400;
    // The port opens this long after the first frame's on-time mark: the
    // frame then on the line is cut.
    int64_t openAfterNs = 500'000'000;
    TControlFields control;
    TDeviceFaults device;
    TTimingModel timing;
};

// What the day held, as the monitor saw it in frames it could trust: proof
// that the day was the day it is meant to be.
struct TDaySights {
    uint64_t leapSeconds = 0;   // frames of 23:59:60 UTC
    uint64_t dstChanges = 0;    // changes of the DST bit
    std::set<int> carriedYears; // the two-digit years the frames carry
    uint64_t sharedArrivals = 0;
    uint64_t lateArrivals = 0;
};

// Each hour's findings, by the hourly log the frames went into.
struct TDayFindings {
    std::vector<TFindings> byLog;
    TFindings Total() const;
};

class TSimulatedDay {
public:
    explicit TSimulatedDay(const TDayPlan& plan);

    // Plays the whole day into the session; the logs are complete afterwards.
    void Run();

    // The PC's real-time clock at a moment of the true time line.
    int64_t RealtimeNs(int64_t trueNs) const;
    // The hourly log (counted from 0, the one the start named) that a frame
    // due at `second` of the run's clock goes into, when it arrives on time.
    size_t LogOfFrame(int64_t second) const;

    // From the verdicts the session told, and its counters.
    const TDayFindings& Live() const { return live_; }
    const THealthCounters& Counters() const { return session_->Health().SinceStart(); }
    TOffsetSummary OffsetStatistics() const { return session_->Health().OffsetStatistics(); }
    const TDaySights& Sights() const { return sights_; }
    uint64_t CutFrames() const { return cutFrames_; }
    bool FirstFrameCut() const { return firstFrameCut_; }
    uint64_t PcMinusIrigFigures() const { return pcMinusIrigFigures_; }
    // Reads the session made, and the time the day took to play.
    uint64_t Reads() const { return reads_; }
    double PlaySeconds() const { return playSeconds_; }

    // The raw logs (.txt) and decoded logs (.csv) written, in time order.
    std::vector<std::filesystem::path> RawLogs() const { return LogsIn(dir_ / "logs", ".txt"); }
    std::vector<std::filesystem::path> CsvLogs() const { return LogsIn(dir_ / "logs", ".csv"); }
    const TempDir& Dir() const { return dir_; }

private:
    void Deliver(const TDelivery& delivery);
    void TickUpTo(int64_t trueNs);
    void Note(const THealthVerdict& verdict);

    TDayPlan plan_;
    TempDir dir_;
    TFakeSerialPort port_;
    int64_t nowNs_ = 0;       // the true time line
    int64_t leapStartNs_ = 0; // where the leap second begins on it
    int64_t openNs_ = 0;
    int64_t nextTickSecond_ = 0;
    std::optional<TMonitorSession> session_;

    TDayFindings live_;
    std::u16string currentLog_;
    std::optional<int> lastTfom_;
    std::optional<int> lastDst_;
    TDaySights sights_;
    uint64_t verdicts_ = 0;
    uint64_t cutFrames_ = 0;
    bool firstFrameCut_ = false;
    uint64_t pcMinusIrigFigures_ = 0;
    uint64_t reads_ = 0;
    double playSeconds_ = 0;
};

// The day's raw logs played back in time order through irigcheck's replay,
// with the health logs beside them: each log's findings.
struct TOfflineDay {
    TDayFindings findings;
    uint64_t frames = 0;
    double replaySeconds = 0;
};
TOfflineDay ReplayDay(const std::vector<std::filesystem::path>& rawLogs);
