#pragma once
// What a check of raw logs found: the frames, their time span, the gaps and
// jumps in their times and the health checks they failed, each finding with
// the frame where it shows.

#include "health/health_verdict.h"
#include "health/utc_calendar.h"
#include "tools/irigcheck/raw_log_input.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// One frame, and where its boundary packet stands in the raw logs.
struct TFrameRef {
    uint64_t Frame = 0; // counted from 1 over all logs: the frame's record in the CSV
    size_t File = 0;    // index into TCheckSummary::Files
    // Line of the boundary packet in that file, from 1; in a raw log of an
    // audio input, the frame's own line.
    uint64_t Line = 0;
    // The frame's UTC time; empty when its shape or time fields fail.
    std::optional<TUtcSecond> Utc;
    // Year, Day and Time as the frame carries them, as in the CSV ("24,366,23:59:81").
    std::string Carried;
    // From a recording: where the frame's on-time mark lies, in seconds from
    // its first sample (a recording has no lines).
    std::optional<double> AtSeconds;
};

struct TGap {
    int64_t Missing = 0;
    TFrameRef After;  // the frame with a time before the gap
    TFrameRef Before; // the first frame after it
};

struct TJump {
    // How far the frame's time lies from the second after the previous frame's.
    int64_t Seconds = 0;
    TFrameRef From;
    TFrameRef To;
};

struct TCheckTally {
    uint64_t Failed = 0;
    std::optional<TFrameRef> First;
    std::optional<TFrameRef> Last;
};

struct TRawLogTally {
    std::string Name; // as given on the command line
    uint64_t Lines = 0;
    bool LastLineUnended = false;
    ERawLogInput Input = ERawLogInput::Serial;
};

// A line of a raw log.
struct TLineRef {
    size_t File = 0; // index into TCheckSummary::Files
    uint64_t Line = 0;
};

// PC - IRIG over every frame whose arrival the health logs measured and
// trusted.
struct TOffsetTally {
    uint64_t Frames = 0;
    double MeanMs = 0.0;
    double MinMs = 0.0;
    double MaxMs = 0.0;

    void Add(double ms);
    // Standard deviation.
    double JitterMs() const;

private:
    // Sum of squared deviations from the running mean, which keeps
    // microseconds of jitter on an offset of hours.
    double squaresMs_ = 0.0;
};

// A recording read with --audio. Its frames' times are counted in samples:
// it keeps no wall-clock time, so PC - IRIG cannot be measured from it.
struct TRecordingTally {
    int SampleRate = 0;
    int Channels = 0;
    int Channel = 1; // the one read, from 1 (left)
    double Seconds = 0.0;
    // Frames the recording begins or ends inside: read in part only, they
    // give no CSV record. A note, not a finding.
    uint64_t CutByStart = 0;
    uint64_t CutByEnd = 0;
    // What the demodulator measured of the signal at the end.
    double Level = 0.0;
    double ModulationRatio = 0.0;
    double SnrDb = 0.0;
    bool Inverted = false;
    double SampleRateErrorPpm = 0.0;
};

struct TCheckSummary {
    // One raw log after another, or the one recording.
    std::vector<TRawLogTally> Files;
    std::optional<TRecordingTally> Recording;
    // Raw logs whose health log gave the arrival times.
    uint64_t MeasuredFiles = 0;
    uint64_t Packets = 0;
    uint64_t Frames = 0;
    uint64_t GoodFrames = 0;
    // The first and the last frame (in log order) whose time could be read.
    std::optional<TFrameRef> FirstTimed;
    std::optional<TFrameRef> LastTimed;
    uint64_t MissingFrames = 0;
    // Frames cut by the start of the logs (or of a monitoring run): the first
    // packets of a frame the logs do not hold. A note, not a finding.
    uint64_t CutFrames = 0;
    std::optional<TFrameRef> FirstCut;
    // Frames of an audio input cut by the capture stopping (see
    // TLogReplay::EndFile): no CSV record, no check. A note, not a finding.
    uint64_t CutByStop = 0;
    std::optional<TLineRef> FirstCutByStop;
    std::vector<TGap> Gaps;
    std::vector<TJump> Jumps;
    std::array<TCheckTally, HealthCheckCount> Checks{};
    TOffsetTally Offsets;
    // Frames whose time agrees with the PC's clock under each offset sign
    // (IEEE 1344, C37.118-2005); only measured arrivals tell.
    std::array<uint64_t, 2> OffsetSignSeen{};
    // Packets after the last boundary: a frame the logs end in the middle of.
    uint64_t UnfinishedPackets = 0;

    const TCheckTally& Check(EHealthCheck check) const {
        return Checks[static_cast<size_t>(check)];
    }
    uint64_t Lines() const;
    // Packets came but never a boundary: the device sends none, or the files
    // are no raw logs.
    bool NoBoundary() const { return Frames == 0 && Packets > 0; }
    // A failed check (warnings included), a missing frame, a jump, or no
    // boundary at all.
    bool HasFindings() const;
};
