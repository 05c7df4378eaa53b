#pragma once
// The simulated device's clock over a run, frame by frame: which seconds get a
// frame, the time each frame carries (jumps, an inserted leap second) and the
// fields that change during the run (leap second pending, time quality), and the
// frames it encodes wrongly on request. Frame numbers count the seconds of the
// run from 0, frames that are not sent included.

#include "tools/irigsim/irig_encoder.h"
#include "tools/irigsim/local_time.h"

#include <cstdint>
#include <optional>
#include <vector>

// From frame `atFrame` on, the time carried is `seconds` further (less when negative).
struct TTimeJump {
    int64_t Seconds = 0;
    int64_t AtFrame = 0;
};

// From second `atSecond` of the run on, the time quality is `quality`.
struct TQualityStep {
    int64_t AtSecond = 0;
    int Quality = 0;
};

// Bits of the time fields sent inverted in frame `atFrame` (see TEncodingFaults).
struct TTimeBitFlip {
    int64_t AtFrame = 0;
    std::vector<int> Bits{}; // bit numbers for which IsTimeFieldBit holds
    bool ParityFits = true;  // false: bit 75 fits the bits before the flips
};

// A bad BCD seconds field goes into every this many-th frame (frames 9, 19, 29, ...).
inline constexpr int64_t kBadBcdEvery = 10;

// Seconds before an inserted leap second that carry "leap second pending".
inline constexpr int64_t kLeapSecondPendingSeconds = 59;

struct TDeviceFaults {
    int64_t SkipEvery = 0;                       // frames N-1, 2N-1, ... are not sent; 0 sends all
    std::vector<TTimeJump> Jumps{};              // they add up where several apply
    bool InsertLeapSecond = false;               // 23:59:60 ends the first frame's day
    std::vector<TQualityStep> QualityTimeline{}; // ascending; before the first step the
                                                 // control fields' time quality holds
    bool OddParity = false;                      // in every frame
    bool BadBcd = false;                         // in every kBadBcdEvery-th frame
    // Faults at explicit frame numbers, so that a test knows what went where.
    std::vector<int64_t> DropFrames{};      // not sent, like a skipped frame
    std::vector<int64_t> RepeatFrames{};    // >= 1: carries what the frame before carried
    std::vector<int64_t> BadParityFrames{}; // bit 75 inverted
    std::vector<int64_t> BadBcdFrames{};    // the bad BCD seconds field of `badBcd`
    std::vector<TTimeBitFlip> TimeBitFlips{};
    TLocalTime LocalTime{}; // the device carries local time, with its DST changes
};

struct TPlannedFrame {
    bool Sent = true;         // false: this second passes without a frame
    TUtcTime Time;            // the time the frame carries; second 60 in a leap second
    TControlFields Control;   // with this frame's leap second pending and time quality
    TEncodingFaults Encoding; // the errors this frame carries
};

class TDeviceClock {
public:
    TDeviceClock(const TControlFields& control, const TDeviceFaults& faults);

    // Frame `frameNumber`, due at `clockSeconds` of the run's clock (UTC seconds
    // since 1970). Frames are planned in order, from frame 0 on: the first one
    // fixes the day end that gets the leap second.
    //
    // The device counts the seconds that pass; a jump moves that count. With a
    // leap second inserted at the day end D, the count D is carried as 23:59:60 and
    // every later count as one second earlier than without the leap second. "Leap
    // second pending" is set in the frames of the 59 counts before D (23:59:01 to
    // 23:59:59) and cleared from 23:59:60 on; the leap second flag stays as the
    // control fields give it (0 announces an insertion).
    //
    // A repeated frame takes the count, and so the time and the fields that follow
    // from it, of the frame before; the frame after it carries its own time again.
    // With local time the carried time is the UTC time so worked out minus the
    // offset in force at the count (see LocalClockAt).
    TPlannedFrame Plan(int64_t frameNumber, int64_t clockSeconds);

private:
    int64_t JumpedSeconds(int64_t frameNumber) const;
    int TimeQuality(int64_t frameNumber) const;
    TEncodingFaults EncodingAt(int64_t frameNumber) const;

    TControlFields control_;
    TDeviceFaults faults_;
    std::optional<int64_t> leapDayEnd_; // seconds since 1970 of the day end (next 00:00:00)
};
