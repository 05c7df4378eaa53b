#include "health/health_monitor.h"

#include "health/frame_bits.h"
#include "health/frame_checks.h"
#include "health/frame_shape.h"
#include "health/frame_time.h"

#include <cstdlib>

namespace {

constexpr int64_t NanosPerHour = 3600 * NanosPerSecond;
constexpr int64_t NanosPerMilli = 1'000'000;

} // namespace

THealthVerdict CheckFrameAlone(std::u16string_view frameText, const TDecodedFrame& fields,
                               const THealthSettings& settings) {
    THealthVerdict verdict;
    verdict.Fields = fields;
    verdict.Quality = QualityFromTfom(fields.TFOM);
    // A text of another shape puts its bits in unknown places: nothing else
    // in it can be judged.
    const std::optional<TFrameBits> shaped = ReadShapedFrame(frameText);
    if (!shaped) {
        verdict.Failed.Fail(EHealthCheck::Shape);
        verdict.ShortText = frameText.size() < FrameTextLength;
        return verdict;
    }
    const TFrameBits& bits = *shaped;
    verdict.ObservedParity = ParityOf(bits);
    if (!ParityMatches(settings.Parity, verdict.ObservedParity)) {
        verdict.Failed.Fail(EHealthCheck::Parity);
    }
    const bool timeValid = TimeFieldsValid(bits, fields, settings.OffsetSign);
    if (!timeValid || !UnassignedBitsClear(bits)) {
        verdict.Failed.Fail(EHealthCheck::Bcd);
    }
    if (!SbsMatches(fields)) {
        verdict.Failed.Fail(EHealthCheck::Sbs);
    }
    if (timeValid) {
        verdict.FrameUtc = FrameUtcTime(fields, settings.OffsetSign);
    }
    return verdict;
}

bool TimeTrusted(const THealthVerdict& alone) {
    return alone.FrameUtc && alone.Failed.None();
}

THealthMonitor::THealthMonitor(const THealthSettings& settings) : settings_(settings) {}

THealthVerdict THealthMonitor::Check(std::u16string_view frameText, const TArrivalTime& arrival) {
    return Check(CheckFrameAlone(frameText, DecodeFrame(frameText), settings_), arrival);
}

THealthVerdict THealthMonitor::Check(THealthVerdict verdict, const TArrivalTime& arrival) {
    verdict.Arrival = arrival;
    const TDecodedFrame& fields = verdict.Fields;
    const bool first = !runStarted_;
    runStarted_ = true;
    verdict.ArrivalKind = first                ? EArrivalKind::First
                          : arrival.SharedRead ? EArrivalKind::Shared
                                               : EArrivalKind::Trusted;
    // The port opened while the device was in the middle of a frame.
    if (first && verdict.ShortText) {
        verdict.Failed = {};
        verdict.CutByStart = true;
    }

    if (!TimeTrusted(verdict)) {
        // Damaged time bits would make the next good frame look off its run.
        continuity_.Unreadable();
    } else {
        const TContinuityStep step =
            continuity_.Next(*verdict.FrameUtc, LeapAnnouncedBy(fields), arrival.MonotonicNs);
        verdict.MissingBefore = step.MissingFrames;
        if (step.JumpSeconds) {
            verdict.Failed.Fail(EHealthCheck::Jump);
            verdict.JumpSeconds = *step.JumpSeconds;
        }
        if (step.Late && verdict.ArrivalKind == EArrivalKind::Trusted) {
            verdict.ArrivalKind = EArrivalKind::Late;
        }

        const TDaylightSaving daylightSaving = DaylightSavingOf(fields);
        if (!DaylightSavingChangeRegular(previousDaylightSaving_, daylightSaving, fields.Seconds) ||
            !LeapSecondAnnouncementRegular(fields, *verdict.FrameUtc)) {
            verdict.Failed.Fail(EHealthCheck::Announcement);
        }
        previousDaylightSaving_ = daylightSaving;

        verdict.PcMinusIrigNs = arrival.RealtimeNs - PosixNanoseconds(*verdict.FrameUtc) -
                                int64_t{settings_.LatencyCorrectionMs} * NanosPerMilli;
        verdict.OffsetSignSeen = OffsetSignOf(fields, *verdict.PcMinusIrigNs);
        if (verdict.OffsetSignSeen) {
            offsetSignSeen_ = verdict.OffsetSignSeen;
        }
        // A frame off its run says nothing about the PC's clock, nor does one
        // whose arrival was held up.
        if (!step.JumpSeconds && verdict.ArrivalKind == EArrivalKind::Trusted) {
            offsets_.Add(*verdict.PcMinusIrigNs);
            verdict.OffsetCounted = true;
        }
    }
    verdict.OffsetFrames = offsets_.Size();

    sinceStart_.Count(verdict);
    CountInHour(verdict);
    last_ = verdict;
    return verdict;
}

std::optional<EOffsetSign> THealthMonitor::OffsetSignOf(const TDecodedFrame& fields,
                                                        int64_t pcMinusIrigNs) const {
    const int64_t offsetNs =
        int64_t{UtcMinusFrameSeconds(fields, settings_.OffsetSign)} * NanosPerSecond;
    if (offsetNs == 0) {
        return std::nullopt;
    }
    // Under the other sign the frame's UTC moves by twice the offset, at least
    // an hour: at most one sign comes within a quarter of an hour of the PC's
    // clock.
    constexpr int64_t agreeWithinNs = 15 * 60 * NanosPerSecond;
    const EOffsetSign other = settings_.OffsetSign == EOffsetSign::Ieee1344
                                  ? EOffsetSign::C37118_2005
                                  : EOffsetSign::Ieee1344;
    if (std::abs(pcMinusIrigNs) < agreeWithinNs) {
        return settings_.OffsetSign;
    }
    if (std::abs(pcMinusIrigNs + 2 * offsetNs) < agreeWithinNs) {
        return other;
    }
    return std::nullopt;
}

void THealthMonitor::CountInHour(const THealthVerdict& verdict) {
    const int64_t hour = FloorDiv(verdict.Arrival.RealtimeNs, NanosPerHour);
    if (hour_ && *hour_ != hour) {
        previousHour_ = thisHour_;
        thisHour_ = {};
    }
    hour_ = hour;
    thisHour_.Count(verdict);
}

std::optional<int64_t> THealthMonitor::HourStartNs() const {
    if (!hour_) {
        return std::nullopt;
    }
    return *hour_ * NanosPerHour;
}

void THealthMonitor::Reset() {
    continuity_.Reset();
    runStarted_ = false;
    offsetSignSeen_.reset();
    previousDaylightSaving_.reset();
    offsets_.Clear();
}

void THealthMonitor::ResetCounters() {
    sinceStart_ = {};
    thisHour_ = {};
    previousHour_ = {};
    hour_.reset();
}

void THealthMonitor::ApplySettings(const THealthSettings& settings) {
    if (settings.OffsetSign != settings_.OffsetSign) {
        continuity_.Reset();
        offsets_.Clear();
    } else if (settings.LatencyCorrectionMs != settings_.LatencyCorrectionMs) {
        offsets_.Clear();
    }
    settings_ = settings;
}
