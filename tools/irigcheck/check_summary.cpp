#include "tools/irigcheck/check_summary.h"

#include <algorithm>
#include <cmath>

void TOffsetTally::Add(double ms) {
    MinMs = Frames == 0 ? ms : std::min(MinMs, ms);
    MaxMs = Frames == 0 ? ms : std::max(MaxMs, ms);
    ++Frames;
    const double before = MeanMs;
    MeanMs += (ms - before) / static_cast<double>(Frames);
    squaresMs_ += (ms - before) * (ms - MeanMs);
}

double TOffsetTally::JitterMs() const {
    return Frames < 2 ? 0.0 : std::sqrt(squaresMs_ / static_cast<double>(Frames));
}

uint64_t TCheckSummary::Lines() const {
    uint64_t lines = 0;
    for (const TRawLogTally& file : Files) {
        lines += file.Lines;
    }
    return lines;
}

bool TCheckSummary::HasFindings() const {
    if (MissingFrames > 0 || !Jumps.empty() || NoBoundary()) {
        return true;
    }
    for (const TCheckTally& tally : Checks) {
        if (tally.Failed > 0) {
            return true;
        }
    }
    return false;
}
