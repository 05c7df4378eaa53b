#include "tools/irigcheck/log_replay.h"

#include "decode/frame_output.h"
#include "health/frame_time.h"

#include <utility>

TLogReplay::TLogReplay(const THealthSettings& settings, RecordOutlet onRecord, int overlapMinutes)
    : settings_(settings), onRecord_(std::move(onRecord)),
      framer_([this](const std::u16string& packet) { assembler_.assemble_data(packet); }),
      assembler_([this](const std::u16string& frameText) { OnFrame(frameText); },
                 [this](const std::u16string& packet) { OnPacket(packet); }),
      monitor_(settings), arrivals_(overlapMinutes) {
    framer_.SetStopString(u"\r");
    framer_.SetStartString(u"\n");
}

void TLogReplay::BeginFile(std::string name) {
    arrivals_.BeginFile(name);
    summary_.files.push_back({std::move(name), 0, false});
}

void TLogReplay::Line(std::string_view bytes) {
    ++summary_.files.back().lines;
    // The line goes back on the wire as it came: LF, the packet, CR, in one
    // read, so that even a packet longer than the framer's buffer is whole.
    wire_.assign(1, '\n');
    wire_.append(bytes);
    wire_.push_back('\r');
    framer_.ReceiveBytes(wire_);
}

void TLogReplay::EndFile(bool lastLineUnended) {
    summary_.files.back().lastLineUnended = lastLineUnended;
}

void TLogReplay::OnPacket(const std::u16string& packet) {
    ++summary_.packets;
    summary_.unfinishedPackets = packet == u"M" ? 0 : summary_.unfinishedPackets + 1;
}

void TLogReplay::OnFrame(const std::u16string& frameText) {
    ++summary_.frames;
    const TDecodedFrame fields = DecodeFrame(frameText);
    if (onRecord_) {
        onRecord_(FormatCsvRecord(fields));
    }

    THealthVerdict alone = CheckFrameAlone(frameText, fields, settings_);
    const TOfflineArrivals::TArrival arrival =
        arrivals_.Next(TimeTrusted(alone) ? alone.frameUtc : std::nullopt, LeapAnnouncedBy(fields));
    if (arrival.restartRun) {
        monitor_.Reset();
    }
    const THealthVerdict verdict = monitor_.Check(std::move(alone), arrival.time);
    Tally(verdict, Here(fields, verdict.frameUtc));
}

TFrameRef TLogReplay::Here(const TDecodedFrame& fields,
                           const std::optional<TUtcSecond>& utc) const {
    const TDisplayTexts texts = FormatDisplayTexts(fields);
    TFrameRef here;
    here.frame = summary_.frames;
    here.file = summary_.files.size() - 1;
    here.line = summary_.files.back().lines;
    here.utc = utc;
    for (const TValueLabel label : {TValueLabel::Year, TValueLabel::Day, TValueLabel::Time}) {
        if (!here.carried.empty()) {
            here.carried += ',';
        }
        for (const char16_t c : texts[static_cast<size_t>(label)]) {
            here.carried += static_cast<char>(c); // digits and ':' only
        }
    }
    return here;
}

void TLogReplay::Tally(const THealthVerdict& verdict, const TFrameRef& here) {
    if (verdict.IsGood()) {
        ++summary_.goodFrames;
    }
    for (size_t i = 0; i < HealthCheckCount; ++i) {
        if (verdict.failed.Failed(static_cast<HealthCheck>(i))) {
            TCheckTally& tally = summary_.checks[i];
            ++tally.failed;
            if (!tally.first) {
                tally.first = here;
            }
            tally.last = here;
        }
    }
    // Gaps and jumps are measured from the last frame with a time, which the
    // monitor compared this one with.
    if (verdict.missingBefore > 0 && summary_.lastTimed) {
        summary_.missingFrames += static_cast<uint64_t>(verdict.missingBefore);
        summary_.gaps.push_back({verdict.missingBefore, *summary_.lastTimed, here});
    }
    if (verdict.failed.Failed(HealthCheck::Jump) && summary_.lastTimed) {
        summary_.jumps.push_back({verdict.jumpSeconds, *summary_.lastTimed, here});
    }
    if (verdict.frameUtc) {
        if (!summary_.firstTimed) {
            summary_.firstTimed = here;
        }
        summary_.lastTimed = here;
    }
}
