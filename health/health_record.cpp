#include "health/health_record.h"

#include <cstdio>

namespace {

constexpr std::u16string_view Header =
    u"PC Time (UTC),Frame Time (UTC),PC-IRIG (ms),TFOM,CTQ,Failed Checks,Missing Frames,"
    u"Arrival,PC-IRIG Frames,Offset Sign Seen,Uptime (ms)";

std::u16string Widen(std::string_view ascii) {
    return std::u16string(ascii.begin(), ascii.end());
}

} // namespace

std::u16string_view HealthLogHeader() {
    return Header;
}

std::string MillisecondsText(int64_t nanoseconds) {
    // Rounded half away from zero, so that the figure keeps its sign.
    const uint64_t magnitudeNs = nanoseconds < 0 ? 0 - static_cast<uint64_t>(nanoseconds)
                                                 : static_cast<uint64_t>(nanoseconds);
    const uint64_t micros = (magnitudeNs + 500) / 1000;
    char text[40];
    const int n =
        std::snprintf(text, sizeof text, "%s%llu.%03llu", nanoseconds < 0 && micros != 0 ? "-" : "",
                      static_cast<unsigned long long>(micros / 1000),
                      static_cast<unsigned long long>(micros % 1000));
    return std::string(text, static_cast<size_t>(n));
}

std::u16string FormatHealthRecord(const THealthVerdict& verdict) {
    std::string line = IsoUtcMillisText(verdict.Arrival.RealtimeNs);
    line += ',';
    if (verdict.FrameUtc) {
        line += IsoUtcMillisText(*verdict.FrameUtc);
    }
    line += ',';
    if (verdict.PcMinusIrigNs) {
        line += MillisecondsText(*verdict.PcMinusIrigNs);
    }
    line += ',';
    line += std::to_string(verdict.Fields.TFOM);
    line += ',';
    line += std::to_string(verdict.Fields.CTQ);
    line += ',';
    bool first = true;
    for (size_t i = 0; i < HealthCheckCount; ++i) {
        const auto check = static_cast<EHealthCheck>(i);
        if (verdict.Failed.Failed(check)) {
            if (!first) {
                line += ';';
            }
            line += HealthCheckName(check);
            first = false;
        }
    }
    line += ',';
    line += std::to_string(verdict.MissingBefore);
    line += ',';
    line += verdict.CutByStart ? "cut" : ArrivalKindName(verdict.ArrivalKind);
    line += ',';
    line += std::to_string(verdict.OffsetFrames);
    line += ',';
    if (verdict.OffsetSignSeen) {
        const std::u16string_view sign = OffsetSignText(*verdict.OffsetSignSeen);
        line.append(sign.begin(), sign.end()); // ASCII
    }
    line += ',';
    line += std::to_string(FloorDiv(verdict.Arrival.MonotonicNs, 1'000'000));
    return Widen(line);
}
