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

std::string Fixed(double value, int decimals) {
    char text[48];
    const int n = std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return std::string(text, static_cast<size_t>(n));
}

// "(raw.txt:210)", or in a recording "(rec.wav at 12.000 s)".
std::string Place(const TCheckSummary& summary, const TFrameRef& ref) {
    const std::string& name = summary.Files[ref.File].Name;
    if (ref.AtSeconds) {
        return "(" + name + " at " + Fixed(*ref.AtSeconds, 3) + " s)";
    }
    return "(" + name + ":" + std::to_string(ref.Line) + ")";
}

// "frame 10 at 2024-12-31T23:59:59Z (a.txt:210)", or for a frame whose time
// cannot be read "frame 10 carrying 24,366,23:59:81 (a.txt:210)".
std::string FrameText(const TCheckSummary& summary, const TFrameRef& ref) {
    std::string text = "frame " + std::to_string(ref.Frame);
    text += ref.Utc ? " at " + IsoUtcText(*ref.Utc) : " carrying " + ref.Carried;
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

std::string RecordingLines(const TCheckSummary& summary) {
    const TRecordingTally& recording = *summary.Recording;
    std::string out = "Recording: " + summary.Files.front().Name + ": " +
                      Fixed(recording.Seconds, 3) + " s, " + std::to_string(recording.SampleRate) +
                      " samples a second, channel " + std::to_string(recording.Channel) + " of " +
                      std::to_string(recording.Channels) + "\n";
    out += "Signal: level " + Fixed(recording.Level, 3) + " of full scale, modulation " +
           Fixed(recording.ModulationRatio, 1) + ":1, SNR " + Fixed(recording.SnrDb, 1) + " dB, " +
           (recording.Inverted ? "inverted" : "not inverted") + ", sample rate error " +
           (recording.SampleRateErrorPpm >= 0 ? "+" : "") + Fixed(recording.SampleRateErrorPpm, 1) +
           " ppm\n";
    return out;
}

std::string CutLine(const TRecordingTally& recording) {
    const uint64_t cut = recording.CutByStart + recording.CutByEnd;
    if (cut == 0) {
        return {};
    }
    return "  " + Plural(cut, "frame", "frames") + " cut (" + std::to_string(recording.CutByStart) +
           " by the start of the recording, " + std::to_string(recording.CutByEnd) +
           " by its end): no CSV record\n";
}

// "(audio.txt:9)"
std::string LinePlace(const TCheckSummary& summary, const TLineRef& ref) {
    return "(" + summary.Files[ref.File].Name + ":" + std::to_string(ref.Line) + ")";
}

// The raw logs, and what each was written from; a serial input's packets are
// counted, a line of an audio input is a frame.
std::string RawLogLines(const TCheckSummary& summary) {
    uint64_t audioLines = 0;
    size_t audioFiles = 0;
    for (const TRawLogTally& file : summary.Files) {
        if (file.Input == ERawLogInput::Audio) {
            audioLines += file.Lines;
            ++audioFiles;
        }
    }
    std::string out = "Raw logs: " + Plural(summary.Files.size(), "file", "files") + ", " +
                      Plural(summary.Lines(), "line", "lines");
    if (audioFiles > 0 && audioFiles == summary.Files.size()) {
        out += ", a frame a line from an audio input";
    } else {
        out += ", " + Plural(summary.Packets, "packet", "packets");
        if (audioFiles > 0) {
            out += ", " + Plural(audioLines, "line", "lines") + " of frames from an audio input";
        }
    }
    out += "\n";
    for (const TRawLogTally& file : summary.Files) {
        out += "  " + file.Name + ": " + Plural(file.Lines, "line", "lines");
        if (file.Input == ERawLogInput::Audio) {
            out +=
                file.LastLineUnended ? " (audio input, ends inside a line)\n" : " (audio input)\n";
        } else {
            out += file.LastLineUnended ? " (ends inside a line)\n" : "\n";
        }
    }
    return out;
}

} // namespace

std::string FormatSummaryText(const TCheckSummary& summary, size_t listLimit) {
    const auto listed = [listLimit](size_t all) {
        return listLimit == 0 || all < listLimit ? all : listLimit;
    };
    std::string out;
    if (summary.Recording) {
        out += RecordingLines(summary);
    } else {
        out += RawLogLines(summary);
    }

    out += "Frames: " + std::to_string(summary.Frames) + ", " + std::to_string(summary.GoodFrames) +
           " good\n";
    if (summary.NoBoundary()) {
        out += "  no boundary packet \"M\" among the packets: no frame ends\n";
    }
    if (summary.Recording) {
        out += CutLine(*summary.Recording);
    }
    if (summary.CutByStop > 0) {
        out += "  " + Plural(summary.CutByStop, "frame", "frames") +
               " of an audio input cut by the capture stopping, first " +
               LinePlace(summary, *summary.FirstCutByStop) + ": no CSV record, not checked\n";
    }
    if (summary.CutFrames > 0) {
        out += "  " + Plural(summary.CutFrames, "frame", "frames") +
               " cut by the start of the log or of monitoring, first " +
               FrameText(summary, *summary.FirstCut) + "\n";
    }
    if (summary.FirstTimed && summary.LastTimed) {
        out += "Time span: " + IsoUtcText(*summary.FirstTimed->Utc) + " (frame " +
               std::to_string(summary.FirstTimed->Frame) + ") to " +
               IsoUtcText(*summary.LastTimed->Utc) + " (frame " +
               std::to_string(summary.LastTimed->Frame) + ")\n";
    } else {
        out += "Time span: no frame with a readable time\n";
    }

    out += "Missing frames: " + std::to_string(summary.MissingFrames);
    out += summary.Gaps.empty() ? "\n" : " in " + Plural(summary.Gaps.size(), "gap", "gaps") + "\n";
    const size_t gaps = listed(summary.Gaps.size());
    for (size_t i = 0; i < gaps; ++i) {
        const TGap& gap = summary.Gaps[i];
        out += "  " + std::to_string(gap.Missing) + " after " + FrameText(summary, gap.After) +
               ", before " + FrameText(summary, gap.Before) + "\n";
    }
    out += MoreLine(gaps, summary.Gaps.size());

    out += "Jumps: " + std::to_string(summary.Jumps.size()) + "\n";
    const size_t jumps = listed(summary.Jumps.size());
    for (size_t i = 0; i < jumps; ++i) {
        const TJump& jump = summary.Jumps[i];
        out += "  " + SignedSeconds(jump.Seconds) + " from " + FrameText(summary, jump.From) +
               " to " + FrameText(summary, jump.To) + "\n";
    }
    out += MoreLine(jumps, summary.Jumps.size());

    std::string checks;
    size_t failedChecks = 0;
    for (size_t i = 0; i < HealthCheckCount; ++i) {
        const TCheckTally& tally = summary.Checks[i];
        if (tally.Failed == 0) {
            continue;
        }
        ++failedChecks;
        checks += "  " + std::string(HealthCheckName(static_cast<EHealthCheck>(i))) + ": " +
                  Plural(tally.Failed, "frame", "frames") + ", first " +
                  FrameText(summary, *tally.First) + ", last " + FrameText(summary, *tally.Last) +
                  "\n";
    }
    out += "Failed checks: " +
           (failedChecks == 0 ? std::string("none") : std::to_string(failedChecks)) + "\n" + checks;

    out += "Arrival times: ";
    out += summary.Recording
               ? "none in a recording (it keeps no wall-clock time): continuity is judged by the "
                 "frames' own times, and PC - IRIG is not measured from a recording\n"
           : summary.MeasuredFiles == 0
               ? "none kept (no health log beside the raw logs): continuity is judged by the "
                 "frames' own times\n"
               : "from the health logs of " + std::to_string(summary.MeasuredFiles) + " of " +
                     Plural(summary.Files.size(), "raw log", "raw logs") + "\n";
    if (summary.Offsets.Frames > 0) {
        const TOffsetTally& offsets = summary.Offsets;
        out += "PC - IRIG: mean " + SignedMs(offsets.MeanMs) + ", jitter " +
               SignedMs(offsets.JitterMs()).substr(1) + ", " + SignedMs(offsets.MinMs) + " to " +
               SignedMs(offsets.MaxMs) + ", over " + Plural(offsets.Frames, "frame", "frames") +
               " with a trusted arrival\n";
    }
    for (const EOffsetSign sign : {EOffsetSign::Ieee1344, EOffsetSign::C37118_2005}) {
        const uint64_t frames = summary.OffsetSignSeen[static_cast<size_t>(sign)];
        if (frames > 0) {
            out += "Offset sign: the PC's clock agrees with " + Narrow(OffsetSignText(sign)) +
                   " in " + Plural(frames, "frame", "frames") + "\n";
        }
    }

    if (summary.UnfinishedPackets > 0) {
        out += "Unfinished frame at the end: " +
               Plural(summary.UnfinishedPackets, "packet", "packets") +
               " after the last boundary\n";
    }
    out += summary.HasFindings() ? "Result: findings\n" : "Result: clean\n";
    return out;
}
