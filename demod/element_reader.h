#pragma once
// Reads the 10 ms elements from the carrier cycles. Every element begins with
// a rise from the space to the mark, so the rises vote for which window set
// (the polarity) and which of every ten cycles begins an element; the first
// two cycles of an element are always mark and the last two always space,
// which gives the two levels. Each element is then the shape of three (2, 5
// or 8 cycles of mark) it is nearest to, or unreadable when it is near none:
// a dropout, a burst of noise, a step in level.

#include "demod/carrier_cycle.h"

#include <array>
#include <cstdint>
#include <optional>

struct TElement {
    int64_t FirstCycle = 0; // index of its first carrier cycle
    // '0', '1' or 'M' (position marker); '?' when its shape fits none.
    char16_t Symbol = u'?';
};

class TElementReader {
public:
    // One more locked cycle, the history already holding it. An element when
    // this cycle ends one.
    std::optional<TElement> OnCycle(const TCycleHistory& history, const TCarrierCycle& cycle);
    // Forgets the timing and the levels: the lock was lost.
    void Reset();

    bool Aligned() const { return aligned_; }
    int Windows() const { return winner_ % 2; } // kRisingWindows or kFallingWindows
    // Goes up each time the element timing is found anew after it was known.
    int64_t Realignments() const { return realignments_; }

    bool HasLevels() const { return hasLevels_; }
    double Mark() const { return mark_; }   // amplitude, full scale 1
    double Space() const { return space_; } // amplitude, full scale 1
    double Noise() const { return noise_; } // variance of one cycle's amplitude

private:
    void Vote(const TCycleHistory& history, const TCarrierCycle& cycle);
    void LearnAgain();
    void Learn(const std::array<double, 10>& amplitudes);
    TElement Read(const std::array<double, 10>& amplitudes, int64_t firstCycle);

    // The rises' votes: bin 2 * (cycle index mod 10) + window set.
    std::array<double, 20> votes_{};
    int64_t votingCycles_ = 0;
    bool aligned_ = false;
    int winner_ = 0;
    int64_t realignments_ = 0;

    bool hasLevels_ = false;
    double mark_ = 0.0;
    double space_ = 0.0;
    double noise_ = 0.0;
    int learnt_ = 0; // elements summed towards the levels
    double markSum_ = 0.0;
    double markSquares_ = 0.0;
    double spaceSum_ = 0.0;
    double spaceSquares_ = 0.0;
    int unreadableRun_ = 0;
};
