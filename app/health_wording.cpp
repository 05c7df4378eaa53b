#include "app/health_wording.h"

#include "app/status_wording.h"
#include "gui/core_text.h"
#include "gui/window_words.h"
#include "settings/settings_catalogue.h"

#include <QStringList>
#include <cmath>

namespace {

// The time figure of merit (bits 71-74): codes 0xC to 0xE, and anything
// outside 0..15, have no defined meaning.
QString TfomWord(int32_t tfom) {
    switch (tfom) {
    case 0x0:
        return TWindowWords::tr("locked");
    case 0x1:
        return TWindowWords::tr("within 1 ns");
    case 0x2:
        return TWindowWords::tr("within 10 ns");
    case 0x3:
        return TWindowWords::tr("within 100 ns");
    case 0x4:
        return TWindowWords::tr("within 1 \u00B5s");
    case 0x5:
        return TWindowWords::tr("within 10 \u00B5s");
    case 0x6:
        return TWindowWords::tr("within 100 \u00B5s");
    case 0x7:
        return TWindowWords::tr("within 1 ms");
    case 0x8:
        return TWindowWords::tr("within 10 ms");
    case 0x9:
        return TWindowWords::tr("within 100 ms");
    case 0xA:
        return TWindowWords::tr("within 1 s");
    case 0xB:
        return TWindowWords::tr("within 10 s");
    case 0xF:
        return TWindowWords::tr("fault: time not reliable");
    default:
        return TWindowWords::tr("no defined meaning");
    }
}

// The continuous time quality (bits 76-78); anything outside 0..7 has no
// defined meaning.
QString CtqWord(int32_t ctq) {
    switch (ctq) {
    case 0:
        return TWindowWords::tr("not used");
    case 1:
        return TWindowWords::tr("within 100 ns");
    case 2:
        return TWindowWords::tr("within 1 \u00B5s");
    case 3:
        return TWindowWords::tr("within 10 \u00B5s");
    case 4:
        return TWindowWords::tr("within 100 \u00B5s");
    case 5:
        return TWindowWords::tr("within 1 ms");
    case 6:
        return TWindowWords::tr("within 10 ms");
    case 7:
        return TWindowWords::tr("over 10 ms or unknown");
    default:
        return TWindowWords::tr("no defined meaning");
    }
}

// Milliseconds as read at a glance: one decimal up to 100 s, whole seconds beyond.
QString Duration(double ms, bool withSign) {
    const QString sign = withSign && ms >= 0 ? QStringLiteral("+") : QString();
    if (std::abs(ms) < 100'000.0) {
        return TWindowWords::tr("%1 ms").arg(sign + QString::number(ms, 'f', 1));
    }
    return TWindowWords::tr("%1 s").arg(sign + QString::number(ms / 1000.0, 'f', 0));
}

// The on-time marks are good to a microsecond: small figures in microseconds.
QString FineDuration(double ms, bool withSign) {
    if (std::abs(ms) >= 10.0) {
        return Duration(ms, withSign);
    }
    const QString sign = withSign && ms >= 0 ? QStringLiteral("+") : QString();
    return TWindowWords::tr("%1 \u00B5s").arg(sign + QString::number(ms * 1000.0, 'f', 1));
}

QString CheckWord(EHealthCheck check) {
    switch (check) {
    case EHealthCheck::Shape:
        return TWindowWords::tr("frame shape");
    case EHealthCheck::Parity:
        return TWindowWords::tr("parity");
    case EHealthCheck::Bcd:
        return TWindowWords::tr("digits and ranges");
    case EHealthCheck::Sbs:
        return TWindowWords::tr("straight binary seconds");
    case EHealthCheck::Jump:
        return TWindowWords::tr("time jump");
    case EHealthCheck::Announcement:
        return TWindowWords::tr("announcements");
    }
    return {};
}

QString SenseWord(EObservedParity observed) {
    return observed == EObservedParity::Odd ? TWindowWords::tr("odd") : TWindowWords::tr("even");
}

// A frame cut by the port's opening is not good, yet it failed no check.
uint64_t FailedFrames(const THealthCounters& counters) {
    return counters.Frames - counters.GoodFrames - counters.CutFrames;
}

bool OffsetSignMismatch(EOffsetSign configured, std::optional<EOffsetSign> seen) {
    return seen && *seen != configured;
}

bool ParityMismatch(EParitySense configured, EObservedParity observed) {
    return configured != EParitySense::None && observed != EObservedParity::Unknown &&
           !ParityMatches(configured, observed);
}

QString QualityLevelWord(EQualityLevel level) {
    switch (level) {
    case EQualityLevel::Good:
        return TWindowWords::tr("good");
    case EQualityLevel::Degraded:
        return TWindowWords::tr("degraded");
    case EQualityLevel::Bad:
        break;
    }
    return TWindowWords::tr("bad");
}

} // namespace

QString FieldMeaning(EValueLabel field) {
    switch (field) {
    case EValueLabel::Year:
        return TWindowWords::tr("Year: the last two digits of the year the time code carries.");
    case EValueLabel::Time:
        return TWindowWords::tr(
            "Time of day (hours:minutes:seconds) the time code carries; TZ Offset tells "
            "how it differs from UTC.");
    case EValueLabel::Day:
        return TWindowWords::tr("Day of the year, 001 to 366.");
    case EValueLabel::LSP:
        return TWindowWords::tr("Leap second pending: 1 during the minute before a leap second.");
    case EValueLabel::LS:
        return TWindowWords::tr(
            "Leap second: 0 when the pending leap second adds a second, 1 when it takes "
            "one away.");
    case EValueLabel::DSP:
        return TWindowWords::tr(
            "Daylight saving pending: 1 during the minute before daylight saving time "
            "starts or ends.");
    case EValueLabel::DST:
        return TWindowWords::tr("Daylight saving time: 1 while it is in effect.");
    case EValueLabel::TZS:
        return TWindowWords::tr("Time offset sign: 0 plus, 1 minus.");
    case EValueLabel::TZOffset:
        return TWindowWords::tr(
            "Time offset: hours (0 to 15) between the time code's time and UTC.");
    case EValueLabel::TZ30M:
        return TWindowWords::tr("Half-hour offset: 1 adds half an hour to the time offset.");
    case EValueLabel::TFOM:
        return TWindowWords::tr(
            "Time figure of merit: how close the clock is to UTC. 0 locked, 1 to 11 "
            "within 1 ns to 10 s, 15 clock fault.");
    case EValueLabel::Parity:
        return TWindowWords::tr("Parity bit over the frame's bits 1 to 74.");
    case EValueLabel::CTQ:
        return TWindowWords::tr(
            "Continuous time quality: the estimated time error, 0 not used, 1 to 6 "
            "within 100 ns to 10 ms, 7 worse or unknown.");
    case EValueLabel::SBS:
        return TWindowWords::tr("Straight binary seconds: the seconds since midnight, 0 to 86399.");
    }
    return {};
}

QString PortStateText(const TPortStatus& status) {
    const QString port = Q(status.PortName);
    switch (status.State) {
    case EPortState::Open:
        return TWindowWords::tr("%1 open").arg(port);
    case EPortState::ClosedByFault:
        return TWindowWords::tr("%1 closed: %2").arg(port, PortFaultReason(status.Fault));
    case EPortState::Closed:
        break;
    }
    return TWindowWords::tr("%1 closed").arg(port);
}

QString FrameAgeText(std::optional<int64_t> ageNs) {
    if (!ageNs) {
        return TWindowWords::tr("no frame yet");
    }
    const int64_t seconds = std::max<int64_t>(*ageNs, 0) / 1'000'000'000;
    return TWindowWords::tr("last frame %1 s ago").arg(seconds);
}

QString FrameAgeToolTip(int64_t staleAfterNs) {
    return TWindowWords::tr(
               "The time since the last frame. After %1 s without one the values are old and dim; "
               "after %2 s the line is silent.")
        .arg(SecondsText(staleAfterNs), SecondsText(SilenceAfterNs));
}

QString QualityText(const THealthVerdict& verdict) {
    return TfomWord(verdict.Fields.TFOM);
}

QString QualityToolTip(const THealthVerdict& verdict) {
    return TWindowWords::tr("Time quality %1 (TFOM %2): %3.\nContinuous time quality (CTQ %4): %5.")
        .arg(QualityLevelWord(verdict.Quality), QString::number(verdict.Fields.TFOM),
             TfomWord(verdict.Fields.TFOM), QString::number(verdict.Fields.CTQ),
             CtqWord(verdict.Fields.CTQ));
}

QString OffsetText(const TOffsetSummary& offsets, EInput input) {
    if (offsets.Frames == 0) {
        return TWindowWords::tr("PC \u2212 IRIG: no trusted frame yet");
    }
    const auto duration = input == EInput::Audio ? FineDuration : Duration;
    // One figure has no spread to speak of.
    if (offsets.Frames == 1) {
        return TWindowWords::tr("PC \u2212 IRIG %1 (1 frame)").arg(duration(offsets.MeanMs, true));
    }
    return TWindowWords::tr("PC \u2212 IRIG %1 \u00B1 %2 (MAD %3, %4 frames)")
        .arg(duration(offsets.MeanMs, true), duration(offsets.JitterMs, false),
             duration(offsets.MadMs, false), QString::number(offsets.Frames));
}

QString OffsetToolTip(const TOffsetSummary& offsets, int32_t latencyCorrectionMs) {
    const QString leftOut = TWindowWords::tr(
        "Left out: the first frame after the port opened, which may have waited in the "
        "line; frames that arrived together in one read; frames held back by a stall; "
        "frames whose time failed a check or did not follow on.");
    const QString correction =
        TWindowWords::tr("The latency correction of %1 ms is taken off.").arg(latencyCorrectionMs);
    if (offsets.Frames == 0) {
        return TWindowWords::tr(
                   "The PC's clock minus the time the frames carry: no frame whose arrival can "
                   "be trusted has come yet.\n%1\n%2")
            .arg(leftOut, correction);
    }
    if (offsets.Frames == 1) {
        return TWindowWords::tr(
                   "The PC's clock minus the time the frames carry: one frame whose arrival can "
                   "be trusted so far; the spread shows from the second on.\n%1\n%2")
            .arg(leftOut, correction);
    }
    return TWindowWords::tr(
               "The PC's clock minus the time the frames carry: mean and standard deviation "
               "over the last %1 frames whose arrival can be trusted. MAD is their median absolute "
               "deviation: half of the figures lie within it of their median, and one outlier "
               "cannot move it.\n%2\n%3")
        .arg(QString::number(offsets.Frames), leftOut, correction);
}

QString OnTimeOffsetToolTip(const TOffsetSummary& offsets, int32_t audioLatencyCorrectionUs) {
    const QString leftOut = TWindowWords::tr(
        "Each figure is the PC's clock at a frame's on-time mark, read off the signal, minus "
        "the time the frame carries. Left out: frames whose time failed a check or did not "
        "follow on.");
    // The serial line's correction in milliseconds is not the card's.
    const QString correction =
        TWindowWords::tr("The latency correction of %1 \u00B5s is taken off.")
            .arg(audioLatencyCorrectionUs);
    if (offsets.Frames == 0) {
        return TWindowWords::tr("The PC's clock minus the time the frames carry: no frame whose "
                                "time can be trusted has come yet.\n%1\n%2")
            .arg(leftOut, correction);
    }
    if (offsets.Frames == 1) {
        return TWindowWords::tr("The PC's clock minus the time the frames carry: one frame so "
                                "far; the spread shows from the second on.\n%1\n%2")
            .arg(leftOut, correction);
    }
    return TWindowWords::tr(
               "The PC's clock minus the time the frames carry: mean and standard deviation "
               "over the last %1 frames. MAD is their median absolute deviation: half of the "
               "figures lie within it of their median, and one outlier cannot move it.\n%2\n%3")
        .arg(QString::number(offsets.Frames), leftOut, correction);
}

QString CountersText(const THealthCounters& sinceStart) {
    return TWindowWords::tr("%1 frames, %2 missing, %3 failed")
        .arg(QString::number(sinceStart.Frames), QString::number(sinceStart.MissingFrames),
             QString::number(FailedFrames(sinceStart)));
}

QString CountersToolTip(const THealthCounters& sinceStart, const THealthCounters& thisHour) {
    const auto lines = [](const THealthCounters& counters) {
        QString text =
            TWindowWords::tr("%1 frames, %2 missing, %3 with a failed check")
                .arg(QString::number(counters.Frames), QString::number(counters.MissingFrames),
                     QString::number(FailedFrames(counters)));
        if (counters.CutFrames > 0) {
            text +=
                TWindowWords::tr(", %1 cut short by the port's opening").arg(counters.CutFrames);
        }
        for (size_t i = 0; i < HealthCheckCount; ++i) {
            const auto check = static_cast<EHealthCheck>(i);
            text += QStringLiteral("\n    ") +
                    TWindowWords::tr("%1: %2").arg(CheckWord(check)).arg(counters.Failed(check));
        }
        return text;
    };
    return TWindowWords::tr("Since start: %1\nThis hour: %2")
        .arg(lines(sinceStart), lines(thisHour));
}

QString ParityMismatchText(EParitySense configured, EObservedParity observed) {
    if (!ParityMismatch(configured, observed)) {
        return {};
    }
    return TWindowWords::tr("device parity: %1").arg(SenseWord(observed));
}

QString ParityMismatchToolTip(EParitySense configured, EObservedParity observed) {
    if (!ParityMismatch(configured, observed)) {
        return {};
    }
    return TWindowWords::tr(
               "The device sends %1 parity; the settings expect %2 (File > Settings, Health).")
        .arg(SenseWord(observed),
             configured == EParitySense::Odd ? TWindowWords::tr("odd") : TWindowWords::tr("even"));
}

QString OffsetSignMismatchText(EOffsetSign configured, std::optional<EOffsetSign> seen) {
    if (!OffsetSignMismatch(configured, seen)) {
        return {};
    }
    return TWindowWords::tr("device offset sign: %1").arg(Q(OffsetSignText(*seen)));
}

QString OffsetSignMismatchToolTip(EOffsetSign configured, std::optional<EOffsetSign> seen) {
    if (!OffsetSignMismatch(configured, seen)) {
        return {};
    }
    const TSettingEntry& setting = CatalogueEntry(ESetting::OffsetSign);
    return TWindowWords::tr(
               "The frames' time agrees with the PC's clock under offset sign %1; the settings "
               "expect %2. Set %3 on the %4 page of File > Settings.")
        .arg(Q(OffsetSignText(*seen)), Q(OffsetSignText(configured)), Q(setting.WrittenAs),
             Q(setting.Section));
}

QString FailedChecksText(const THealthChecks& failed) {
    QStringList words;
    for (size_t i = 0; i < HealthCheckCount; ++i) {
        const auto check = static_cast<EHealthCheck>(i);
        if (failed.Failed(check)) {
            words << CheckWord(check);
        }
    }
    return words.isEmpty()
               ? QString()
               : TWindowWords::tr("Failed checks: %1").arg(words.join(TWindowWords::tr(", ")));
}

QString TrendSummaryText(size_t frames) {
    return frames == 0
               ? TWindowWords::tr("No frames yet.")
               : TWindowWords::tr("%1 frames in the last hour.").arg(QString::number(frames));
}

QString TrendSaveFailedText(const QString& path) {
    return TWindowWords::tr("The picture could not be saved to %1").arg(path);
}
