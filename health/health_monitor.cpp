#include "health/health_monitor.h"

#include "health/frame_bits.h"
#include "health/frame_checks.h"
#include "health/frame_shape.h"
#include "health/frame_time.h"

namespace {

constexpr int64_t NanosPerHour = 3600 * NanosPerSecond;
constexpr int64_t NanosPerMilli = 1'000'000;

LeapAnnounced LeapAnnouncedBy(const TDecodedFrame& frame) {
    if (frame.LSP == 0) {
        return LeapAnnounced::None;
    }
    // LS set means the second is taken away.
    return frame.LS != 0 ? LeapAnnounced::Deletion : LeapAnnounced::Insertion;
}

} // namespace

THealthMonitor::THealthMonitor(const THealthSettings& settings) : settings_(settings) {}

THealthVerdict THealthMonitor::Check(std::u16string_view frameText, const TArrivalTime& arrival) {
    THealthVerdict verdict;
    verdict.arrival = arrival;
    verdict.fields = DecodeFrame(frameText);
    verdict.quality = QualityFromTfom(verdict.fields.TFOM);
    const TDecodedFrame& fields = verdict.fields;

    // A text of another shape puts its bits in unknown places: nothing else
    // in it can be judged.
    const std::optional<TFrameBits> shaped = ReadShapedFrame(frameText);
    if (!shaped) {
        verdict.failed.Fail(HealthCheck::Shape);
    } else {
        const TFrameBits& bits = *shaped;
        verdict.observedParity = ParityOf(bits);
        if (!ParityMatches(settings_.parity, verdict.observedParity)) {
            verdict.failed.Fail(HealthCheck::Parity);
        }
        const bool timeValid = TimeFieldsValid(bits, fields, settings_.offsetSign);
        if (!timeValid || !UnassignedBitsClear(bits)) {
            verdict.failed.Fail(HealthCheck::Bcd);
        }
        if (!SbsMatches(fields)) {
            verdict.failed.Fail(HealthCheck::Sbs);
        }
        if (timeValid) {
            verdict.frameUtc = FrameUtcTime(fields, settings_.offsetSign);
        }
    }

    const TContinuityStep step =
        continuity_.Next(verdict.frameUtc, LeapAnnouncedBy(fields), arrival.monotonicNs);
    verdict.missingBefore = step.missingFrames;
    if (step.jumpSeconds) {
        verdict.failed.Fail(HealthCheck::Jump);
        verdict.jumpSeconds = *step.jumpSeconds;
    }

    if (verdict.frameUtc) {
        const TDaylightSaving daylightSaving = DaylightSavingOf(fields);
        if (!DaylightSavingChangeRegular(previousDaylightSaving_, daylightSaving, fields.Seconds) ||
            !LeapSecondAnnouncementRegular(fields, *verdict.frameUtc)) {
            verdict.failed.Fail(HealthCheck::Announcement);
        }
        previousDaylightSaving_ = daylightSaving;

        verdict.pcMinusIrigNs = arrival.realtimeNs - PosixNanoseconds(*verdict.frameUtc) -
                                int64_t{settings_.latencyCorrectionMs} * NanosPerMilli;
        // A frame off its run says nothing about the PC's clock.
        if (!step.jumpSeconds) {
            offsets_.Add(*verdict.pcMinusIrigNs);
        }
    }

    sinceStart_.Count(verdict);
    CountInHour(verdict);
    last_ = verdict;
    return verdict;
}

void THealthMonitor::CountInHour(const THealthVerdict& verdict) {
    const int64_t hour = FloorDiv(verdict.arrival.realtimeNs, NanosPerHour);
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
    if (settings.offsetSign != settings_.offsetSign) {
        continuity_.Reset();
        offsets_.Clear();
    } else if (settings.latencyCorrectionMs != settings_.latencyCorrectionMs) {
        offsets_.Clear();
    }
    settings_ = settings;
}
