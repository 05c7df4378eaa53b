#include "health/health_record.h"

namespace {

constexpr std::u16string_view OnTimeHeader =
    u"PC Time (UTC),Frame Time (UTC),PC-IRIG (ms),TFOM,CTQ,Failed Checks,Missing Frames,"
    u"Arrival,PC-IRIG Frames,Offset Sign Seen,Uptime (ms),PC-IRIG (us)";
constexpr std::u16string_view Header = OnTimeHeader.substr(0, OnTimeHeader.rfind(u','));

std::u16string Widen(std::string_view ascii) {
    return std::u16string(ascii.begin(), ascii.end());
}

// Nanoseconds in units of `unitNs` with `decimals` digits after the point,
// rounded half away from zero, so that the figure keeps its sign.
void AppendFixed(std::string& out, int64_t nanoseconds, uint64_t unitNs, int decimals) {
    uint64_t stepsPerUnit = 1;
    for (int i = 0; i < decimals; ++i) {
        stepsPerUnit *= 10;
    }
    const uint64_t stepNs = unitNs / stepsPerUnit;
    const uint64_t magnitudeNs = nanoseconds < 0 ? 0 - static_cast<uint64_t>(nanoseconds)
                                                 : static_cast<uint64_t>(nanoseconds);
    const uint64_t steps = (magnitudeNs + stepNs / 2) / stepNs;
    if (nanoseconds < 0 && steps != 0) {
        out += '-';
    }
    AppendDecimal(out, static_cast<int64_t>(steps / stepsPerUnit));
    out += '.';
    AppendDecimal(out, static_cast<int64_t>(steps % stepsPerUnit), decimals);
}

void AppendMilliseconds(std::string& out, int64_t nanoseconds) {
    AppendFixed(out, nanoseconds, 1'000'000, 3);
}

} // namespace

std::u16string_view HealthLogHeader(bool onTimeMarks) {
    return onTimeMarks ? OnTimeHeader : Header;
}

std::string MillisecondsText(int64_t nanoseconds) {
    std::string text;
    AppendMilliseconds(text, nanoseconds);
    return text;
}

std::u16string FormatHealthRecord(const THealthVerdict& verdict, bool onTimeMarks) {
    std::string line;
    line.reserve(160);
    AppendIsoUtcMillisText(line, verdict.Arrival.RealtimeNs);
    line += ',';
    if (verdict.FrameUtc) {
        AppendIsoUtcMillisText(line, *verdict.FrameUtc);
    }
    line += ',';
    if (verdict.PcMinusIrigNs) {
        AppendMilliseconds(line, *verdict.PcMinusIrigNs);
    }
    line += ',';
    AppendDecimal(line, verdict.Fields.TFOM);
    line += ',';
    AppendDecimal(line, verdict.Fields.CTQ);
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
    AppendDecimal(line, verdict.MissingBefore);
    line += ',';
    line += verdict.CutByStart ? "cut" : ArrivalKindName(verdict.ArrivalKind);
    line += ',';
    AppendDecimal(line, static_cast<int64_t>(verdict.OffsetFrames));
    line += ',';
    if (verdict.OffsetSignSeen) {
        const std::u16string_view sign = OffsetSignText(*verdict.OffsetSignSeen);
        line.append(sign.begin(), sign.end()); // ASCII
    }
    line += ',';
    AppendDecimal(line, FloorDiv(verdict.Arrival.MonotonicNs, 1'000'000));
    if (onTimeMarks) {
        line += ',';
        if (verdict.PcMinusIrigNs) {
            AppendFixed(line, *verdict.PcMinusIrigNs, 1'000, 1);
        }
    }
    return Widen(line);
}
