#include "tools/irigcheck/log_replay.h"

#include "decode/frame_output.h"
#include "health/frame_shape.h"
#include "health/frame_time.h"

#include <algorithm>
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

void TLogReplay::BeginFile(std::string name, ERawLogInput input) {
    if (!summary_.Files.empty() && summary_.Files.back().Input != input) {
        arrivals_.EndRun();
    }
    arrivals_.BeginFile(name, input == ERawLogInput::Audio);
    summary_.Files.push_back({std::move(name), 0, false, input});
}

void TLogReplay::Line(std::string_view bytes) {
    TRawLogTally& file = summary_.Files.back();
    ++file.Lines;
    if (file.Input == ERawLogInput::Audio) {
        AudioLine(bytes);
        return;
    }
    // Widened to the packet's characters in one pass that also looks for a CR.
    packet_.resize(bytes.size());
    bool cr = false;
    for (size_t i = 0; i < bytes.size(); ++i) {
        packet_[i] = static_cast<unsigned char>(bytes[i]);
        cr |= bytes[i] == '\r';
    }
    if (!cr) {
        // Framed again, the line would come back whole as the one packet
        // between its LF and its CR, and the framer would keep nothing: it
        // goes to the assembler straight away.
        assembler_.assemble_data(packet_);
        return;
    }
    // No raw log of irigmon holds such a line, but whatever holds one gets the
    // packets the framer makes of it. The line goes back on the wire as it
    // came: LF, the packet, CR, in one read, so that even a packet longer than
    // the framer's buffer is whole. The text the framer may keep behind the
    // line's first CR holds no LF, so the next line's LF starts a packet as
    // if it were not there.
    wire_.assign(1, '\n');
    wire_.append(bytes);
    wire_.push_back('\r');
    framer_.ReceiveBytes(wire_);
}

void TLogReplay::AudioLine(std::string_view bytes) {
    ReceivePendingLine();
    const uint64_t line = summary_.Files.back().Lines;
    if (bytes.size() < FrameTextLength) {
        pendingLine_.emplace(bytes.size(), u'\0');
        std::transform(bytes.begin(), bytes.end(), pendingLine_->begin(),
                       [](char c) { return static_cast<unsigned char>(c); });
        pendingLineNumber_ = line;
        return;
    }
    packet_.resize(bytes.size());
    std::transform(bytes.begin(), bytes.end(), packet_.begin(),
                   [](char c) { return static_cast<unsigned char>(c); });
    audioLine_ = line;
    OnFrame(packet_);
    audioLine_.reset();
}

void TLogReplay::ReceivePendingLine() {
    if (!pendingLine_) {
        return;
    }
    const std::u16string text = std::move(*pendingLine_);
    pendingLine_.reset();
    audioLine_ = pendingLineNumber_;
    OnFrame(text);
    audioLine_.reset();
}

void TLogReplay::EndFile(bool lastLineUnended) {
    if (pendingLine_ && !arrivals_.RecordAhead()) {
        ++summary_.CutByStop;
        if (!summary_.FirstCutByStop) {
            summary_.FirstCutByStop = TLineRef{summary_.Files.size() - 1, pendingLineNumber_};
        }
        pendingLine_.reset();
        arrivals_.EndRun();
    }
    ReceivePendingLine();
    summary_.Files.back().LastLineUnended = lastLineUnended;
    CompleteSummary();
}

void TLogReplay::BeginRecording(std::string name) {
    arrivals_.BeginRecording();
    summary_.Files.push_back({std::move(name), 0, false});
}

void TLogReplay::ReceivedFrame(const std::u16string& frameText, double atSeconds) {
    atSeconds_ = atSeconds;
    OnFrame(frameText);
    atSeconds_.reset();
}

void TLogReplay::EndRecording() {
    CompleteSummary();
}

void TLogReplay::OnPacket(const std::u16string& packet) {
    ++summary_.Packets;
    summary_.UnfinishedPackets = packet == u"M" ? 0 : summary_.UnfinishedPackets + 1;
}

void TLogReplay::OnFrame(const std::u16string& frameText) {
    ++summary_.Frames;
    const TDecodedFrame fields = DecodeFrame(frameText);
    if (onRecord_) {
        onRecord_(FormatCsvRecord(fields));
    }

    THealthVerdict alone = CheckFrameAlone(frameText, fields, settings_);
    // The monitor compares the next frame with this one, jumped or not.
    const bool reference = TimeTrusted(alone);
    const TOfflineArrivals::TArrival arrival =
        arrivals_.Next(reference ? alone.FrameUtc : std::nullopt, LeapAnnouncedBy(fields));
    if (arrival.RestartRun) {
        monitor_.Reset();
        lastReference_.reset();
    }
    const THealthVerdict verdict = monitor_.Check(std::move(alone), arrival.Time);
    Tally(verdict, Here(fields, verdict.FrameUtc), arrival.Measured, reference);
}

TLogReplay::TFramePlace TLogReplay::Here(const TDecodedFrame& fields,
                                         const std::optional<TUtcSecond>& utc) const {
    return {summary_.Frames,
            summary_.Files.size() - 1,
            audioLine_.value_or(summary_.Files.back().Lines),
            utc,
            fields,
            atSeconds_};
}

TFrameRef TLogReplay::Ref(const TFramePlace& place) {
    const TDisplayTexts texts = FormatDisplayTexts(place.Fields);
    TFrameRef here;
    here.Frame = place.Frame;
    here.File = place.File;
    here.Line = place.Line;
    here.Utc = place.Utc;
    here.AtSeconds = place.AtSeconds;
    for (const EValueLabel label : {EValueLabel::Year, EValueLabel::Day, EValueLabel::Time}) {
        if (!here.Carried.empty()) {
            here.Carried += ',';
        }
        for (const char16_t c : texts[static_cast<size_t>(label)]) {
            here.Carried += static_cast<char>(c); // digits and ':' only
        }
    }
    return here;
}

void TLogReplay::Tally(const THealthVerdict& verdict, const TFramePlace& here, bool measured,
                       bool reference) {
    if (verdict.IsGood()) {
        ++summary_.GoodFrames;
    }
    if (verdict.CutByStart) {
        ++summary_.CutFrames;
        if (!firstCut_) {
            firstCut_ = here;
        }
    }
    // Without measured arrivals PC - IRIG is zero by construction.
    if (measured) {
        if (verdict.OffsetCounted) {
            summary_.Offsets.Add(static_cast<double>(*verdict.PcMinusIrigNs) / 1e6);
        }
        if (verdict.OffsetSignSeen) {
            ++summary_.OffsetSignSeen[static_cast<size_t>(*verdict.OffsetSignSeen)];
        }
    }
    for (size_t i = 0; i < HealthCheckCount; ++i) {
        if (verdict.Failed.Failed(static_cast<EHealthCheck>(i))) {
            ++summary_.Checks[i].Failed;
            TCheckPlaces& places = checkPlaces_[i];
            if (!places.First) {
                places.First = here;
            }
            places.Last = here;
        }
    }
    // Gaps and jumps are measured from the last frame whose time could be
    // trusted, which the monitor compared this one with.
    if (verdict.MissingBefore > 0 && lastReference_) {
        summary_.MissingFrames += static_cast<uint64_t>(verdict.MissingBefore);
        summary_.Gaps.push_back({verdict.MissingBefore, Ref(*lastReference_), Ref(here)});
    }
    if (verdict.Failed.Failed(EHealthCheck::Jump) && lastReference_) {
        summary_.Jumps.push_back({verdict.JumpSeconds, Ref(*lastReference_), Ref(here)});
    }
    if (verdict.FrameUtc) {
        if (!firstTimed_) {
            firstTimed_ = here;
        }
        lastTimed_ = here;
    }
    if (reference) {
        lastReference_ = here;
    }
}

void TLogReplay::CompleteSummary() {
    const auto ref = [](const std::optional<TFramePlace>& place) -> std::optional<TFrameRef> {
        return place ? std::optional<TFrameRef>(Ref(*place)) : std::nullopt;
    };
    summary_.MeasuredFiles = arrivals_.MeasuredFiles();
    summary_.FirstCut = ref(firstCut_);
    summary_.FirstTimed = ref(firstTimed_);
    summary_.LastTimed = ref(lastTimed_);
    for (size_t i = 0; i < HealthCheckCount; ++i) {
        summary_.Checks[i].First = ref(checkPlaces_[i].First);
        summary_.Checks[i].Last = ref(checkPlaces_[i].Last);
    }
}
