#include "health/health_verdict.h"

namespace {
constexpr std::array<std::string_view, HealthCheckCount> CheckNames = {
    "shape", "parity", "bcd", "sbs", "jump", "announcement"};
}

std::string_view ArrivalKindName(ArrivalKind kind) {
    switch (kind) {
    case ArrivalKind::Trusted:
        break;
    case ArrivalKind::First:
        return "first";
    case ArrivalKind::Shared:
        return "shared";
    case ArrivalKind::Late:
        return "late";
    }
    return {};
}

std::string_view HealthCheckName(HealthCheck check) {
    return CheckNames[static_cast<size_t>(check)];
}

void THealthCounters::Count(const THealthVerdict& verdict) {
    ++frames;
    if (verdict.IsGood()) {
        ++goodFrames;
    }
    missingFrames += static_cast<uint64_t>(verdict.missingBefore);
    if (verdict.cutByStart) {
        ++cutFrames;
    }
    for (size_t i = 0; i < HealthCheckCount; ++i) {
        if (verdict.failed.Failed(static_cast<HealthCheck>(i))) {
            ++failed[i];
        }
    }
}
