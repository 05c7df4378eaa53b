#pragma once
// The clock health of the device, frame by frame: each frame text is checked,
// its time compared with the previous frame's and with the PC's clock, and the
// results counted since start and for the current hour.

#include "health/announcements.h"
#include "health/continuity.h"
#include "health/health_settings.h"
#include "health/health_verdict.h"
#include "health/offset_stats.h"

#include <cstdint>
#include <optional>
#include <string_view>

// The checks that need no other frame: shape, parity, bcd and sbs, with the
// frame's UTC time when its time fields can be read. `fields` is the text
// decoded (DecodeFrame). Never throws.
THealthVerdict CheckFrameAlone(std::u16string_view frameText, const TDecodedFrame& fields,
                               const THealthSettings& settings);
// The frame passed every check of its own and has a time: only such a time
// is compared with other frames or with the PC's clock.
bool TimeTrusted(const THealthVerdict& alone);

class THealthMonitor {
public:
    explicit THealthMonitor(const THealthSettings& settings = {});

    // Checks one frame text (the text collected between two boundary packets)
    // that arrived at `arrival`, counts the verdict and returns it. The first
    // frame after construction or Reset is the first of a run: its arrival is
    // not trusted, and one not of a frame's shape was cut by the start. The
    // first frame of a new UTC hour of the arrival clock starts the hourly
    // counts afresh. Never throws.
    THealthVerdict Check(std::u16string_view frameText, const TArrivalTime& arrival);
    // The same for a frame already checked on its own (CheckFrameAlone with
    // these settings).
    THealthVerdict Check(THealthVerdict alone, const TArrivalTime& arrival);

    // The next frame is compared with nothing, and PC - IRIG statistics start
    // afresh (for instance when the port was reopened). Counters stay.
    void Reset();
    // Sets every count to zero, since start and for the hour.
    void ResetCounters();

    // New settings take effect with the next frame. A new offset sign
    // restarts continuity and PC - IRIG statistics; a new latency correction
    // restarts the statistics.
    void ApplySettings(const THealthSettings& settings);
    const THealthSettings& Settings() const { return settings_; }

    const THealthCounters& SinceStart() const { return sinceStart_; }
    const THealthCounters& ThisHour() const { return thisHour_; }
    // The counts of the hour before the current one, kept when it ended
    // (zero until an hour has ended).
    const THealthCounters& PreviousHour() const { return previousHour_; }
    // Real-time nanoseconds at which the current hour began; empty before the
    // first frame.
    std::optional<int64_t> HourStartNs() const;

    // PC - IRIG over the last 60 frames whose time followed on and whose
    // arrival was trusted.
    TOffsetSummary OffsetStatistics() const { return offsets_.Summary(); }

    // The offset sign the PC's clock agreed with at the last frame that told
    // (a frame with an offset and a trusted time); empty until one did, and
    // after Reset.
    const std::optional<EOffsetSign>& OffsetSignSeen() const { return offsetSignSeen_; }

    // The verdict of the most recent frame; empty before the first.
    const std::optional<THealthVerdict>& LastVerdict() const { return last_; }

private:
    void CountInHour(const THealthVerdict& verdict);
    std::optional<EOffsetSign> OffsetSignOf(const TDecodedFrame& fields,
                                            int64_t pcMinusIrigNs) const;

    THealthSettings settings_;
    TContinuityTracker continuity_;
    // A frame has been checked since construction or the last Reset.
    bool runStarted_ = false;
    std::optional<TDaylightSaving> previousDaylightSaving_;
    TOffsetWindow offsets_;
    THealthCounters sinceStart_;
    THealthCounters thisHour_;
    THealthCounters previousHour_;
    std::optional<int64_t> hour_;
    std::optional<THealthVerdict> last_;
    std::optional<EOffsetSign> offsetSignSeen_;
};
