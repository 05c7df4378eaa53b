#pragma once
// Whether each frame's time follows from the last good frame before it.
//
// The device's own time decides: a frame follows on when its time is the
// reference's plus one second, however late or early it arrives. Arrival times
// only tell a gap of k seconds ("k - 1 frames missing") from a step of the
// device's clock (a jump): a frame's time can never run ahead of its arrival,
// so a step is a gap only when the frame arrived at least that much later,
// measured against the smallest delay the device's frames have shown lately
// (the delay floor). Frames that wait in a buffer and arrive together, or a
// stalled machine, only make frames later, never earlier, so neither is ever
// taken for a jump.

#include "health/utc_calendar.h"

#include <cstdint>
#include <deque>
#include <optional>

// The leap second the previous frame announced (bits 60 and 61), taking effect
// at the end of its UTC day.
enum class ELeapAnnounced : uint8_t { None, Insertion, Deletion };

// The UTC second `seconds` after `from` (seconds >= 0): 23:59:59 is followed
// by 23:59:60 when an insertion is announced, and 23:59:58 by 00:00:00 when a
// deletion is.
TUtcSecond AdvanceUtc(TUtcSecond from, int64_t seconds, ELeapAnnounced leap);

// How many seconds `actual` lies after `expected`; a leap second counts as
// one second between 23:59:59 and 00:00:00.
int64_t SecondsAfter(TUtcSecond expected, TUtcSecond actual);

// The whole seconds the device's clock counts from `from` (which announced
// `leap`) until it reads `to`; empty when counting forward never reads `to`
// (the same second again, a step back, a leap second nobody announced).
std::optional<int64_t> ClockSecondsBetween(TUtcSecond from, ELeapAnnounced leap, TUtcSecond to);

// How far a frame may arrive earlier than the delay floor says it can and
// still count as on time, and how much later than the floor it may arrive
// and still be trusted for PC - IRIG: the spread of a working line (USB
// latency timers, scheduling) stays far below it, a step of the device's clock
// is a whole second.
inline constexpr int64_t ArrivalToleranceNs = NanosPerSecond / 2;

struct TContinuityStep {
    // Frames that should have arrived before this one and did not.
    int64_t MissingFrames = 0;
    // How far the frame's time lies from where it should be; empty when it
    // follows on, or when there is nothing to compare it with.
    std::optional<int64_t> JumpSeconds;
    // It arrived more than ArrivalToleranceNs later than the delay floor: a
    // stall or a buffer held it back.
    bool Late = false;
};

class TContinuityTracker {
public:
    // One frame whose time can be trusted: its UTC time, what it announces,
    // and the monotonic clock at its arrival (a clock that counts through a
    // suspend).
    TContinuityStep Next(TUtcSecond time, ELeapAnnounced leap, int64_t arrivalNs);
    // One frame that arrived but whose time cannot be trusted: it is neither
    // missing nor a reference.
    void Unreadable() { ++receivedSinceReference_; }

    // The next frame starts a new run and is compared with nothing.
    void Reset();

private:
    struct TReference {
        TUtcSecond Time;
        ELeapAnnounced leap;
        // Seconds the device counted from the run's first frame to this one.
        int64_t count;
    };
    // Arrival less the device's count: how late the frame came, up to a
    // constant of the run.
    struct TDelay {
        int64_t count;
        int64_t delayNs;
    };
    void NoteDelay(int64_t count, int64_t delayNs);
    int64_t DelayFloorNs() const { return delays_.front().delayNs; }
    // How many seconds the device counted from `from` to `time`, when a frame
    // with that time, `received` frames after `from` and arriving when the
    // count can be at most `latestCount`, follows on from it.
    static std::optional<int64_t> CountedOn(const TReference& from, TUtcSecond time,
                                            int64_t received, int64_t latestCount);

    std::optional<TReference> reference_;
    // Frames received since the reference, this one included once it comes.
    int64_t receivedSinceReference_ = 0;
    // When the reference jumped: the reference before it, and the frames
    // received from there to the reference. A frame that follows on from it
    // shows that the jump was one stray frame, not a step of the clock.
    struct TBeforeJump {
        TReference reference;
        int64_t received;
    };
    std::optional<TBeforeJump> beforeJump_;
    // The smallest delays of the last DelayWindowSeconds of the device's count,
    // ascending, the floor in front.
    std::deque<TDelay> delays_;
};
