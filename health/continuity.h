#pragma once
// Whether each frame's time follows from the frame before it: the time of the
// previous frame plus the whole seconds that passed between their arrivals.

#include "health/utc_calendar.h"

#include <cstdint>
#include <optional>

// The leap second the previous frame announced (bits 60 and 61), taking effect
// at the end of its UTC day.
enum class LeapAnnounced : uint8_t { None, Insertion, Deletion };

// The UTC second `seconds` after `from` (seconds >= 0): 23:59:59 is followed
// by 23:59:60 when an insertion is announced, and 23:59:58 by 00:00:00 when a
// deletion is.
TUtcSecond AdvanceUtc(TUtcSecond from, int64_t seconds, LeapAnnounced leap);

// How many seconds `actual` lies after `expected`; a leap second counts as
// one second between 23:59:59 and 00:00:00.
int64_t SecondsAfter(TUtcSecond expected, TUtcSecond actual);

// Seconds between two monotonic readings, rounded to the nearest whole second
// (never below zero).
int64_t WholeSecondsBetween(int64_t earlierNs, int64_t laterNs);

struct TContinuityStep {
    // Frames that should have arrived before this one and did not.
    int64_t missingFrames = 0;
    // How far the frame's time lies from where it should be; empty when it
    // follows on, or when there is nothing to compare it with.
    std::optional<int64_t> jumpSeconds;
};

class TContinuityTracker {
public:
    // One frame: its UTC time (empty when it cannot be told), what it
    // announces, and the monotonic clock at its arrival.
    TContinuityStep Next(const std::optional<TUtcSecond>& time, LeapAnnounced leap,
                         int64_t arrivalMonotonicNs);

    // The next frame starts a new run and is compared with nothing.
    void Reset();

private:
    struct TReference {
        TUtcSecond time;
        LeapAnnounced leap;
        int64_t arrivalMonotonicNs;
    };
    // The last frame whose time could be told.
    std::optional<TReference> reference_;
    // Frames since the reference whose time could not be told: they arrived,
    // so they are not missing.
    int64_t undatedSinceReference_ = 0;
};
