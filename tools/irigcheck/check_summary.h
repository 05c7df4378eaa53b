#pragma once
// What a check of raw logs found: the frames, their time span, the gaps and
// jumps in their times and the health checks they failed, each finding with
// the frame where it shows.

#include "health/health_verdict.h"
#include "health/utc_calendar.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// One frame, and where its boundary packet stands in the raw logs.
struct TFrameRef {
    uint64_t frame = 0; // counted from 1 over all logs: the frame's record in the CSV
    size_t file = 0;    // index into TCheckSummary::files
    uint64_t line = 0;  // line of the boundary packet in that file, from 1
    // The frame's UTC time; empty when its shape or time fields fail.
    std::optional<TUtcSecond> utc;
    // Year, Day and Time as the frame carries them, as in the CSV ("24,366,23:59:81").
    std::string carried;
};

struct TGap {
    int64_t missing = 0;
    TFrameRef after;  // the frame with a time before the gap
    TFrameRef before; // the first frame after it
};

struct TJump {
    // How far the frame's time lies from the second after the previous frame's.
    int64_t seconds = 0;
    TFrameRef from;
    TFrameRef to;
};

struct TCheckTally {
    uint64_t failed = 0;
    std::optional<TFrameRef> first;
    std::optional<TFrameRef> last;
};

struct TRawLogTally {
    std::string name; // as given on the command line
    uint64_t lines = 0;
    bool lastLineUnended = false;
};

// PC - IRIG over every frame whose arrival the health logs measured and
// trusted.
struct TOffsetTally {
    uint64_t frames = 0;
    double meanMs = 0.0;
    double minMs = 0.0;
    double maxMs = 0.0;

    void Add(double ms);
    // Standard deviation.
    double JitterMs() const;

private:
    // Sum of squared deviations from the running mean, which keeps
    // microseconds of jitter on an offset of hours.
    double squaresMs_ = 0.0;
};

struct TCheckSummary {
    std::vector<TRawLogTally> files;
    // Raw logs whose health log gave the arrival times.
    uint64_t measuredFiles = 0;
    uint64_t packets = 0;
    uint64_t frames = 0;
    uint64_t goodFrames = 0;
    // The first and the last frame (in log order) whose time could be read.
    std::optional<TFrameRef> firstTimed;
    std::optional<TFrameRef> lastTimed;
    uint64_t missingFrames = 0;
    // Frames cut by the start of the logs (or of a monitoring run): the first
    // packets of a frame the logs do not hold. A note, not a finding.
    uint64_t cutFrames = 0;
    std::optional<TFrameRef> firstCut;
    std::vector<TGap> gaps;
    std::vector<TJump> jumps;
    std::array<TCheckTally, HealthCheckCount> checks{};
    TOffsetTally offsets;
    // Frames whose time agrees with the PC's clock under each offset sign
    // (IEEE 1344, C37.118-2005); only measured arrivals tell.
    std::array<uint64_t, 2> offsetSignSeen{};
    // Packets after the last boundary: a frame the logs end in the middle of.
    uint64_t unfinishedPackets = 0;

    const TCheckTally& Check(EHealthCheck check) const {
        return checks[static_cast<size_t>(check)];
    }
    uint64_t Lines() const;
    // Packets came but never a boundary: the device sends none, or the files
    // are no raw logs.
    bool NoBoundary() const { return frames == 0 && packets > 0; }
    // A failed check (warnings included), a missing frame, a jump, or no
    // boundary at all.
    bool HasFindings() const;
};
