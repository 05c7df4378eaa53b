#pragma once
// The capture clock's time of any sample: each block comes with the time of
// its first sample, and a sample inside or after it is that time plus its
// distance at the card's true rate. The times are taken as given (a capture
// layer that knows its timestamps' jitter smooths them before). A block whose
// time does not follow from the one before shows that samples were lost or
// the clock jumped.

#include "demod/carrier_cycle.h"

#include <cstddef>
#include <cstdint>
#include <deque>

class TCaptureClock {
public:
    TCaptureClock(double samplesPerSecond, int64_t toleranceNs);

    // Whether a block starting at sample `first` and captured at `firstNs`
    // follows from the blocks before, within the tolerance (plus 0.1 % of the
    // time since the last block, for a rate not yet measured).
    bool Follows(int64_t first, int64_t firstNs) const;
    void Add(int64_t first, int64_t firstNs);
    // Forgets every block: the next one starts the clock again.
    void Clear();

    // The time of a sample position, from the last block that began at or
    // before it (or the first one held).
    int64_t TimeNs(const TSamplePosition& position) const;

    void SetSamplesPerSecond(double rate) { samplesPerSecond_ = rate; }

private:
    struct TAnchor {
        int64_t Sample = 0;
        int64_t Ns = 0;
    };

    double samplesPerSecond_;
    int64_t toleranceNs_;
    bool hasLast_ = false;
    TAnchor last_;
    // Block starts at least a millisecond of samples apart, over the last
    // few seconds: frames are timed a second after their mark.
    std::deque<TAnchor> anchors_;
};
