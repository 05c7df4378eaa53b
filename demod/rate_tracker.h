#pragma once
// The sound card's true sample rate, measured against the seconds decoded:
// the on-time marks of good frames lie exactly a second apart, so a line
// through their sample positions over the last minute has the samples a
// second as its slope. The number of seconds between two marks is their
// distance in carrier cycles over a thousand, which needs no decoded time.

#include "demod/carrier_cycle.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>

class TRateTracker {
public:
    static constexpr size_t Capacity = 64;

    void Add(int64_t referenceCycle, const TSamplePosition& onTime);
    void Clear() { marks_.clear(); }
    // Samples a second; empty before two marks.
    std::optional<double> SamplesPerSecond() const;

private:
    struct TMark {
        int64_t Cycle = 0;
        TSamplePosition Position;
    };
    std::deque<TMark> marks_;
};
