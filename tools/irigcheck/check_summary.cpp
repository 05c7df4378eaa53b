#include "tools/irigcheck/check_summary.h"

#include <algorithm>
#include <cmath>

void TOffsetTally::Add(double ms) {
    minMs = frames == 0 ? ms : std::min(minMs, ms);
    maxMs = frames == 0 ? ms : std::max(maxMs, ms);
    ++frames;
    const double before = meanMs;
    meanMs += (ms - before) / static_cast<double>(frames);
    squaresMs_ += (ms - before) * (ms - meanMs);
}

double TOffsetTally::JitterMs() const {
    return frames < 2 ? 0.0 : std::sqrt(squaresMs_ / static_cast<double>(frames));
}

uint64_t TCheckSummary::Lines() const {
    uint64_t lines = 0;
    for (const TRawLogTally& file : files) {
        lines += file.lines;
    }
    return lines;
}

bool TCheckSummary::HasFindings() const {
    if (missingFrames > 0 || !jumps.empty() || NoBoundary()) {
        return true;
    }
    for (const TCheckTally& tally : checks) {
        if (tally.failed > 0) {
            return true;
        }
    }
    return false;
}
