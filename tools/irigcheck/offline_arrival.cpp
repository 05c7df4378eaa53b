#include "tools/irigcheck/offline_arrival.h"

#include "health/frame_time.h"

#include <utility>

namespace {

// Forward steps between logs only add up, so logs whose years keep leaping
// decades back and forth would run the arrival clock out of range. Past this
// reading the next frame starts a new run: some 146 years of steps, which no
// real set of logs comes near.
constexpr int64_t ArrivalRestartNs = int64_t{1} << 62;

} // namespace

TOfflineArrivals::TOfflineArrivals(int overlapMinutes)
    : coverSeconds_(3600 + int64_t{overlapMinutes} * 60) {}

void TOfflineArrivals::BeginFile(const std::filesystem::path& rawLog, bool onTimeMarks) {
    healthLog_.emplace(HealthLogBeside(rawLog));
    if (healthLog_->Open()) {
        ++measuredFiles_;
    } else {
        healthLog_.reset();
    }
    ahead_.reset();
    onTimeMarks_ = onTimeMarks;
    countInFile_.reset();
}

void TOfflineArrivals::BeginRecording() {
    healthLog_.reset();
    ahead_.reset();
    onTimeMarks_ = false;
    countInFile_.reset();
}

bool TOfflineArrivals::RecordAhead() {
    if (!ahead_ && healthLog_) {
        ahead_ = healthLog_->Next();
        if (!ahead_) {
            healthLog_.reset();
        }
    }
    return ahead_.has_value();
}

TOfflineArrivals::TArrival TOfflineArrivals::Next(const std::optional<TUtcSecond>& time,
                                                  ELeapAnnounced leap) {
    RecordAhead();
    const std::optional<THealthLogRecord> record = std::move(ahead_);
    ahead_.reset();
    TArrival arrival;
    if (record) {
        arrival.Measured = true;
        // The PC Time column has milliseconds only; an on-time mark's record
        // keeps PC - IRIG to the tenth of a microsecond, which gives the
        // arrival back from the frame's time (the health checks subtract no
        // latency correction for an audio input: it is in the PC's time).
        const int64_t realtimeNs = record->PcMinusIrigNs && time
                                       ? PosixNanoseconds(*time) + *record->PcMinusIrigNs
                                       : record->PcTimeNs;
        // Logs of earlier versions keep only the PC's time, which differs
        // from the clock the live program judged by only by what the PC's
        // time service steps or slews, and a leap second.
        arrival.Time = {realtimeNs, record->UptimeNs.value_or(record->PcTimeNs),
                        record->Arrival == "shared", onTimeMarks_};
        arrival.RestartRun = record->Arrival == "first" || record->Arrival == "cut";
    } else {
        arrival = FromFrameTime(time);
        arrival.Time.OnTimeMark = onTimeMarks_;
    }
    if (std::exchange(runEnded_, false)) {
        arrival.RestartRun = true;
    }
    // Measured and made-up arrivals run on clocks of their own; beyond the
    // arrival clock's range only a new run helps.
    if (inRun_ && arrival.Measured != lastMeasured_) {
        arrival.RestartRun = true;
    }
    if (arrival.Time.MonotonicNs > ArrivalRestartNs) {
        arrival.RestartRun = true;
        arrival.Time.MonotonicNs = 0;
    }
    if (arrival.RestartRun) {
        reference_.reset();
        beforeStep_.reset();
        receivedSinceReference_ = 0;
    }
    inRun_ = true;
    lastMeasured_ = arrival.Measured;
    lastRealtimeNs_ = arrival.Time.RealtimeNs;
    if (time) {
        reference_ = TReference{*time, leap, arrival.Time.MonotonicNs};
        receivedSinceReference_ = 0;
    } else {
        ++receivedSinceReference_;
    }
    return arrival;
}

TOfflineArrivals::TArrival TOfflineArrivals::FromFrameTime(const std::optional<TUtcSecond>& time) {
    TArrival arrival;
    if (!time) {
        // Its arrival matters to nothing but the hourly counts.
        const int64_t ns = lastRealtimeNs_ + NanosPerSecond;
        arrival.Time = {ns, reference_ ? reference_->ArrivalNs : ns, false};
        return arrival;
    }
    // PC - IRIG comes out as zero: the log cannot tell it.
    const int64_t realtimeNs = PosixNanoseconds(*time);
    if (!reference_ || lastMeasured_) {
        countInFile_ = 0;
        arrival.Time = {realtimeNs, realtimeNs, false};
        return arrival;
    }
    const int64_t received = receivedSinceReference_ + 1;
    if (beforeStep_) {
        // Back on the run from before a stray frame: on time from there.
        const TReference& before = beforeStep_->reference;
        const int64_t since = beforeStep_->received + received;
        if (ClockSecondsBetween(before.Time, before.Leap, *time) == since) {
            countInFile_ = countInFile_ ? *countInFile_ + received : 0;
            beforeStep_.reset();
            arrival.Time = {realtimeNs, before.ArrivalNs + since * NanosPerSecond, false};
            return arrival;
        }
    }
    // As many seconds after the previous frame with a time as the device's
    // clock counts, when that is a gap the raw log can hold; else one a frame
    // received, so that the step shows as a jump.
    int64_t seconds = received;
    const std::optional<int64_t> counted =
        ClockSecondsBetween(reference_->Time, reference_->Leap, *time);
    beforeStep_.reset();
    if (counted && (!countInFile_ || *countInFile_ + *counted <= coverSeconds_)) {
        seconds = *counted;
    } else {
        beforeStep_ = TBeforeStep{*reference_, received};
    }
    countInFile_ = countInFile_ ? *countInFile_ + seconds : 0;
    arrival.Time = {realtimeNs, reference_->ArrivalNs + seconds * NanosPerSecond, false};
    return arrival;
}
