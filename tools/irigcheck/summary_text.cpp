#include "tools/irigcheck/summary_text.h"

#include "health/health_settings.h"

#include <cstdio>
#include <string>

namespace {

std::string Plural(uint64_t count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

std::string SignedSeconds(int64_t seconds) {
    // Appended, not prefixed: GCC 12 at -O3 warns falsely (-Wrestrict) on a
    // C string put in front of a temporary string.
    std::string text = seconds > 0 ? "+" : "";
    text += std::to_string(seconds);
    text += " s";
    return text;
}

std::string Place(const TCheckSummary& summary, const TFrameRef& ref) {
    return "(" + summary.files[ref.file].name + ":" + std::to_string(ref.line) + ")";
}

// "frame 10 at 2024-12-31T23:59:59Z (a.txt:210)", or for a frame whose time
// cannot be read "frame 10 carrying 24,366,23:59:81 (a.txt:210)".
std::string FrameText(const TCheckSummary& summary, const TFrameRef& ref) {
    std::string text = "frame " + std::to_string(ref.frame);
    text += ref.utc ? " at " + IsoUtcText(*ref.utc) : " carrying " + ref.carried;
    return text + " " + Place(summary, ref);
}

// "+1003.241 ms"
std::string SignedMs(double ms) {
    char text[48];
    const int n = std::snprintf(text, sizeof text, "%+.3f ms", ms);
    return std::string(text, static_cast<size_t>(n));
}

std::string Narrow(std::u16string_view ascii) {
    return std::string(ascii.begin(), ascii.end());
}

std::string MoreLine(size_t listed, size_t all) {
    if (listed == all) {
        return {};
    }
    return "  ... " + std::to_string(all - listed) + " more (--all or --json lists them)\n";
}

} // namespace

std::string FormatSummaryText(const TCheckSummary& summary, size_t listLimit) {
    const auto listed = [listLimit](size_t all) {
        return listLimit == 0 || all < listLimit ? all : listLimit;
    };
    std::string out;
    out += "Raw logs: " + Plural(summary.files.size(), "file", "files") + ", " +
           Plural(summary.Lines(), "line", "lines") + ", " +
           Plural(summary.packets, "packet", "packets") + "\n";
    for (const TRawLogTally& file : summary.files) {
        out += "  " + file.name + ": " + Plural(file.lines, "line", "lines");
        out += file.lastLineUnended ? " (ends inside a line)\n" : "\n";
    }

    out += "Frames: " + std::to_string(summary.frames) + ", " + std::to_string(summary.goodFrames) +
           " good\n";
    if (summary.NoBoundary()) {
        out += "  no boundary packet \"M\" among the packets: no frame ends\n";
    }
    if (summary.cutFrames > 0) {
        out += "  " + Plural(summary.cutFrames, "frame", "frames") +
               " cut by the start of the log or of monitoring, first " +
               FrameText(summary, *summary.firstCut) + "\n";
    }
    if (summary.firstTimed && summary.lastTimed) {
        out += "Time span: " + IsoUtcText(*summary.firstTimed->utc) + " (frame " +
               std::to_string(summary.firstTimed->frame) + ") to " +
               IsoUtcText(*summary.lastTimed->utc) + " (frame " +
               std::to_string(summary.lastTimed->frame) + ")\n";
    } else {
        out += "Time span: no frame with a readable time\n";
    }

    out += "Missing frames: " + std::to_string(summary.missingFrames);
    out += summary.gaps.empty() ? "\n" : " in " + Plural(summary.gaps.size(), "gap", "gaps") + "\n";
    const size_t gaps = listed(summary.gaps.size());
    for (size_t i = 0; i < gaps; ++i) {
        const TGap& gap = summary.gaps[i];
        out += "  " + std::to_string(gap.missing) + " after " + FrameText(summary, gap.after) +
               ", before " + FrameText(summary, gap.before) + "\n";
    }
    out += MoreLine(gaps, summary.gaps.size());

    out += "Jumps: " + std::to_string(summary.jumps.size()) + "\n";
    const size_t jumps = listed(summary.jumps.size());
    for (size_t i = 0; i < jumps; ++i) {
        const TJump& jump = summary.jumps[i];
        out += "  " + SignedSeconds(jump.seconds) + " from " + FrameText(summary, jump.from) +
               " to " + FrameText(summary, jump.to) + "\n";
    }
    out += MoreLine(jumps, summary.jumps.size());

    std::string checks;
    size_t failedChecks = 0;
    for (size_t i = 0; i < HealthCheckCount; ++i) {
        const TCheckTally& tally = summary.checks[i];
        if (tally.failed == 0) {
            continue;
        }
        ++failedChecks;
        checks += "  " + std::string(HealthCheckName(static_cast<EHealthCheck>(i))) + ": " +
                  Plural(tally.failed, "frame", "frames") + ", first " +
                  FrameText(summary, *tally.first) + ", last " + FrameText(summary, *tally.last) +
                  "\n";
    }
    out += "Failed checks: " +
           (failedChecks == 0 ? std::string("none") : std::to_string(failedChecks)) + "\n" + checks;

    out += "Arrival times: ";
    out += summary.measuredFiles == 0
               ? "none kept (no health log beside the raw logs): continuity is judged by the "
                 "frames' own times\n"
               : "from the health logs of " + std::to_string(summary.measuredFiles) + " of " +
                     Plural(summary.files.size(), "raw log", "raw logs") + "\n";
    if (summary.offsets.frames > 0) {
        const TOffsetTally& offsets = summary.offsets;
        out += "PC - IRIG: mean " + SignedMs(offsets.meanMs) + ", jitter " +
               SignedMs(offsets.JitterMs()).substr(1) + ", " + SignedMs(offsets.minMs) + " to " +
               SignedMs(offsets.maxMs) + ", over " + Plural(offsets.frames, "frame", "frames") +
               " with a trusted arrival\n";
    }
    for (const EOffsetSign sign : {EOffsetSign::Ieee1344, EOffsetSign::C37118_2005}) {
        const uint64_t frames = summary.offsetSignSeen[static_cast<size_t>(sign)];
        if (frames > 0) {
            out += "Offset sign: the PC's clock agrees with " + Narrow(OffsetSignText(sign)) +
                   " in " + Plural(frames, "frame", "frames") + "\n";
        }
    }

    if (summary.unfinishedPackets > 0) {
        out += "Unfinished frame at the end: " +
               Plural(summary.unfinishedPackets, "packet", "packets") +
               " after the last boundary\n";
    }
    out += summary.HasFindings() ? "Result: findings\n" : "Result: clean\n";
    return out;
}
