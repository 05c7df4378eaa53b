#pragma once
// When each frame of a raw log arrived. The health log beside a raw log keeps
// the moment the live program read each frame, and why an arrival was not
// trusted; with it, the health checks see what they saw live and give the
// same verdicts. Without it the frames' own times stand in: a step the
// device's clock counts forward is frames missing, unless the raw log could
// not hold it (a log covers at most an hour plus the log overlap), and
// anything else is a jump.

#include "health/continuity.h"
#include "health/health_verdict.h"
#include "tools/irigcheck/health_log_reader.h"

#include <cstdint>
#include <filesystem>
#include <optional>

class TOfflineArrivals {
public:
    explicit TOfflineArrivals(int overlapMinutes);

    // The next raw log begins: its health log, when there is one, gives the
    // arrivals of its frames. `onTimeMarks`: it was written from an audio
    // input, whose frames arrive at their on-time marks.
    void BeginFile(const std::filesystem::path& rawLog, bool onTimeMarks = false);
    // A recording begins instead: it has no health log.
    void BeginRecording();
    // The next frame begins a new run: the input was stopped or changed.
    void EndRun() { runEnded_ = true; }

    struct TArrival {
        TArrivalTime Time;
        // The health monitor must start a new run before this frame: the live
        // program opened its port here.
        bool RestartRun = false;
        // The time came from the health log.
        bool Measured = false;
    };

    // The arrival of the next frame; `time` is its UTC time when the frame's
    // time can be trusted (TimeTrusted), `leap` what it announces.
    TArrival Next(const std::optional<TUtcSecond>& time, ELeapAnnounced leap);
    // Whether the health log holds a record for the next frame; false without
    // a health log.
    bool RecordAhead();

    // Raw logs whose health log was read, and those that had none.
    uint64_t MeasuredFiles() const { return measuredFiles_; }

private:
    TArrival FromFrameTime(const std::optional<TUtcSecond>& time);

    int64_t coverSeconds_;
    std::optional<THealthLogReader> healthLog_;
    // The next record, read ahead by RecordAhead.
    std::optional<THealthLogRecord> ahead_;
    bool onTimeMarks_ = false;
    bool runEnded_ = false;
    uint64_t measuredFiles_ = 0;
    bool lastMeasured_ = false;
    // A frame has arrived since the last new run.
    bool inRun_ = false;

    // The last frame with a trusted time, and the frames since.
    struct TReference {
        TUtcSecond Time;
        ELeapAnnounced Leap;
        int64_t ArrivalNs;
    };
    std::optional<TReference> reference_;
    int64_t receivedSinceReference_ = 0;
    // When the reference was a step of the clock: the reference before it and
    // the frames received since. A frame that follows on from there shows the
    // step was one stray frame, as the health monitor finds.
    struct TBeforeStep {
        TReference reference;
        int64_t received;
    };
    std::optional<TBeforeStep> beforeStep_;
    // Seconds the device counted since the first frame with a time in the
    // current raw log; empty before it.
    std::optional<int64_t> countInFile_;
    int64_t lastRealtimeNs_ = 0;
};
