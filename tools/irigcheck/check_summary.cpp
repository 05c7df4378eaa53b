#include "tools/irigcheck/check_summary.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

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

std::string FrameTimeText(TUtcSecond second) {
    const int64_t days = FloorDiv(second.unixSeconds, SecondsPerDay);
    const int64_t secondOfDay = second.unixSeconds - days * SecondsPerDay;
    const TCivilDate date = CivilFromDays(days);
    char text[48];
    const int n =
        std::snprintf(text, sizeof text, "%04lld-%02d-%02dT%02d:%02d:%02dZ",
                      static_cast<long long>(date.year), date.month, date.day,
                      static_cast<int>(secondOfDay / 3600), static_cast<int>(secondOfDay / 60 % 60),
                      static_cast<int>(secondOfDay % 60) + (second.leapSecond ? 1 : 0));
    return std::string(text, static_cast<size_t>(n));
}
