#include "common/text.h"
#include "health/health_settings.h"
#include "tools/irigcheck/summary_text.h"

#include <cstdio>
#include <string>

namespace {

std::string Bool(bool value) {
    return value ? "true" : "false";
}

std::string Number(double value);

std::string Location(const TCheckSummary& summary, const std::optional<TFrameRef>& ref) {
    if (!ref) {
        return "null";
    }
    return "{\"frame\": " + std::to_string(ref->Frame) +
           ", \"file\": " + JsonString(summary.Files[ref->File].Name) +
           ", \"line\": " + std::to_string(ref->Line) +
           ", \"utc\": " + (ref->Utc ? JsonString(IsoUtcText(*ref->Utc)) : "null") +
           ", \"carried\": " + JsonString(ref->Carried) +
           (ref->AtSeconds ? ", \"seconds\": " + Number(*ref->AtSeconds) : std::string()) + "}";
}

// The elements of a list, one a line.
template <typename Item, typename Format>
std::string List(const std::vector<Item>& items, const Format& format) {
    if (items.empty()) {
        return "[]";
    }
    std::string out = "[\n";
    for (size_t i = 0; i < items.size(); ++i) {
        out += "    " + format(items[i]) + (i + 1 < items.size() ? ",\n" : "\n");
    }
    return out + "  ]";
}

// Milliseconds to the nanosecond.
std::string Number(double ms) {
    char text[48];
    const int n = std::snprintf(text, sizeof text, "%.6f", ms);
    return std::string(text, static_cast<size_t>(n));
}

} // namespace

std::string JsonString(std::string_view text) {
    const std::string utf8 = IsValidUtf8(text) ? std::string(text) : ToUtf8(FromUtf8(text));
    std::string out = "\"";
    for (const char c : utf8) {
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (static_cast<unsigned char>(c) < 0x20) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
                out += escaped;
            } else {
                out += c;
            }
        }
    }
    return out + "\"";
}

std::string FormatSummaryJson(const TCheckSummary& summary) {
    std::string out = "{\n";
    const auto field = [&out](const char* name, const std::string& value, bool last = false) {
        out += "  \"" + std::string(name) + "\": " + value + (last ? "\n" : ",\n");
    };
    field("files", List(summary.Files, [](const TRawLogTally& file) {
              return "{\"name\": " + JsonString(file.Name) +
                     ", \"lines\": " + std::to_string(file.Lines) +
                     ", \"lastLineUnended\": " + Bool(file.LastLineUnended) + ", \"input\": " +
                     (file.Input == ERawLogInput::Audio ? "\"audio\"" : "\"serial\"") + "}";
          }));
    if (const auto& recording = summary.Recording) {
        field("recording",
              "{\"sampleRate\": " + std::to_string(recording->SampleRate) +
                  ", \"channels\": " + std::to_string(recording->Channels) +
                  ", \"channel\": " + std::to_string(recording->Channel) +
                  ", \"seconds\": " + Number(recording->Seconds) +
                  ", \"cutByStart\": " + std::to_string(recording->CutByStart) +
                  ", \"cutByEnd\": " + std::to_string(recording->CutByEnd) +
                  ", \"level\": " + Number(recording->Level) + ", \"modulationRatio\": " +
                  Number(recording->ModulationRatio) + ", \"snrDb\": " + Number(recording->SnrDb) +
                  ", \"inverted\": " + Bool(recording->Inverted) +
                  ", \"sampleRateErrorPpm\": " + Number(recording->SampleRateErrorPpm) + "}");
    }
    field("lines", std::to_string(summary.Lines()));
    field("packets", std::to_string(summary.Packets));
    field("frames", std::to_string(summary.Frames));
    field("goodFrames", std::to_string(summary.GoodFrames));
    field("firstFrame", Location(summary, summary.FirstTimed));
    field("lastFrame", Location(summary, summary.LastTimed));
    field("missingFrames", std::to_string(summary.MissingFrames));
    field("cutFrames", std::to_string(summary.CutFrames));
    field("firstCut", Location(summary, summary.FirstCut));
    field("cutByStop", std::to_string(summary.CutByStop));
    field("firstCutByStop",
          summary.FirstCutByStop
              ? "{\"file\": " + JsonString(summary.Files[summary.FirstCutByStop->File].Name) +
                    ", \"line\": " + std::to_string(summary.FirstCutByStop->Line) + "}"
              : std::string("null"));
    field("gaps", List(summary.Gaps, [&summary](const TGap& gap) {
              return "{\"missing\": " + std::to_string(gap.Missing) +
                     ", \"after\": " + Location(summary, gap.After) +
                     ", \"before\": " + Location(summary, gap.Before) + "}";
          }));
    field("jumps", List(summary.Jumps, [&summary](const TJump& jump) {
              return "{\"seconds\": " + std::to_string(jump.Seconds) +
                     ", \"from\": " + Location(summary, jump.From) +
                     ", \"to\": " + Location(summary, jump.To) + "}";
          }));
    std::string checks = "{\n";
    for (size_t i = 0; i < HealthCheckCount; ++i) {
        const TCheckTally& tally = summary.Checks[i];
        checks += "    " + JsonString(HealthCheckName(static_cast<EHealthCheck>(i))) +
                  ": {\"failed\": " + std::to_string(tally.Failed) +
                  ", \"first\": " + Location(summary, tally.First) +
                  ", \"last\": " + Location(summary, tally.Last) + "}" +
                  (i + 1 < HealthCheckCount ? ",\n" : "\n");
    }
    field("checks", checks + "  }");
    field("measuredFiles", std::to_string(summary.MeasuredFiles));
    const TOffsetTally& offsets = summary.Offsets;
    field("pcMinusIrig", offsets.Frames == 0 ? std::string("null")
                                             : "{\"frames\": " + std::to_string(offsets.Frames) +
                                                   ", \"meanMs\": " + Number(offsets.MeanMs) +
                                                   ", \"jitterMs\": " + Number(offsets.JitterMs()) +
                                                   ", \"minMs\": " + Number(offsets.MinMs) +
                                                   ", \"maxMs\": " + Number(offsets.MaxMs) + "}");
    std::string signs = "{";
    for (const EOffsetSign sign : {EOffsetSign::Ieee1344, EOffsetSign::C37118_2005}) {
        signs += (signs.size() > 1 ? ", " : "") +
                 JsonString(std::string(OffsetSignText(sign).begin(), OffsetSignText(sign).end())) +
                 ": " + std::to_string(summary.OffsetSignSeen[static_cast<size_t>(sign)]);
    }
    field("offsetSignSeen", signs + "}");
    field("unfinishedPackets", std::to_string(summary.UnfinishedPackets));
    field("findings", Bool(summary.HasFindings()), true);
    return out + "}\n";
}
