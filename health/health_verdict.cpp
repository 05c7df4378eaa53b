#include "health/health_verdict.h"

namespace {
constexpr std::array<std::string_view, HealthCheckCount> CheckNames = {
    "shape", "parity", "bcd", "sbs", "jump", "announcement"};
}

std::string_view ArrivalKindName(EArrivalKind kind) {
    switch (kind) {
    case EArrivalKind::Trusted:
        break;
    case EArrivalKind::First:
        return "first";
    case EArrivalKind::Shared:
        return "shared";
    case EArrivalKind::Late:
        return "late";
    }
    return {};
}

std::string_view HealthCheckName(EHealthCheck check) {
    return CheckNames[static_cast<size_t>(check)];
}

void THealthCounters::Count(const THealthVerdict& verdict) {
    ++Frames;
    if (verdict.IsGood()) {
        ++GoodFrames;
    }
    MissingFrames += static_cast<uint64_t>(verdict.MissingBefore);
    if (verdict.CutByStart) {
        ++CutFrames;
    }
    for (size_t i = 0; i < HealthCheckCount; ++i) {
        if (verdict.Failed.Failed(static_cast<EHealthCheck>(i))) {
            ++FailedChecks[i];
        }
    }
}
