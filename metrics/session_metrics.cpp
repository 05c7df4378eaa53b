#include "metrics/session_metrics.h"

#include "common/text.h"
#include "core/session_settings.h"
#include "settings/typed_settings.h"

#include <algorithm>

namespace {

double Seconds(int64_t nanoseconds) {
    return static_cast<double>(nanoseconds) / 1e9;
}

// A figure the demodulator has not measured yet is 0.
std::optional<double> Measured(double value) {
    return value != 0.0 ? std::optional(value) : std::nullopt;
}

TAudioMetrics AudioMetricsOf(const TMonitorSession& session) {
    TAudioMetrics audio;
    if (const auto& last = session.Health().LastVerdict();
        last && last->Arrival.OnTimeMark && last->PcMinusIrigNs) {
        audio.OnTimePcMinusIrigSeconds = Seconds(*last->PcMinusIrigNs);
    }
    if (const auto& capture = session.Audio()) {
        const TAmSignalStatus& signal = capture->Signal;
        audio.Lock = static_cast<int>(signal.Lock);
        audio.SignalLevel = Measured(signal.Level);
        audio.ModulationRatio = Measured(signal.ModulationRatio);
        audio.SnrDecibels = Measured(signal.SnrDb);
        if (signal.Lock != EAmLock::NoCarrier) {
            audio.SampleRateErrorRatio = signal.SampleRateErrorPpm * 1e-6;
        }
        audio.SamplesLost = static_cast<uint64_t>(capture->SamplesLost);
        audio.Overruns = static_cast<uint64_t>(capture->Overruns);
    }
    return audio;
}

} // namespace

TMetricsLabels MetricsLabelsOf(const TMonitorSession& session) {
    const TLogIdentity identity = ReadLogIdentity(session.Store());
    return {ToUtf8(session.Port().PortName), ToUtf8(identity.Location), ToUtf8(identity.DeviceName),
            ToUtf8(identity.Company)};
}

TMetricsSnapshot MetricsSnapshotOf(const TMonitorSession& session, const TMetricsLabels& labels,
                                   int64_t nowMonotonicNs, int64_t watchingSinceMonotonicNs) {
    TMetricsSnapshot snapshot;
    snapshot.Labels = labels;
    snapshot.PortOpen = session.Port().State == EPortState::Open;

    const THealthMonitor& health = session.Health();
    const THealthCounters& counts = health.SinceStart();
    snapshot.Frames = counts.Frames;
    snapshot.MissingFrames = counts.MissingFrames;
    snapshot.CheckFailures = counts.FailedChecks;

    int64_t lastFrameNs = watchingSinceMonotonicNs;
    if (const auto& last = health.LastVerdict()) {
        lastFrameNs = last->Arrival.MonotonicNs;
        snapshot.LastFrameTimestampSeconds = Seconds(last->Arrival.RealtimeNs);
        // A frame cut by the port's opening has its quality bits in unknown places.
        if (!last->CutByStart) {
            snapshot.Tfom = last->Fields.TFOM;
            snapshot.Ctq = last->Fields.CTQ;
        }
    }
    snapshot.OffsetSignSeen = health.OffsetSignSeen();
    snapshot.LastFrameAgeSeconds = Seconds(std::max<int64_t>(0, nowMonotonicNs - lastFrameNs));

    // Only trusted arrivals: the first frame after an opening, frames of one
    // read and frames a stall held back never reach these figures.
    const TOffsetSummary offsets = health.OffsetStatistics();
    snapshot.PcMinusIrigFrames = offsets.Frames;
    if (offsets.Frames > 0) {
        snapshot.PcMinusIrigSeconds = offsets.MeanMs / 1e3;
    }
    if (offsets.Frames > 1) {
        snapshot.PcMinusIrigJitterSeconds = offsets.JitterMs / 1e3;
        snapshot.PcMinusIrigMadSeconds = offsets.MadMs / 1e3;
    }

    if (session.InputKind() == EInput::Audio) {
        snapshot.Audio = AudioMetricsOf(session);
    }

    const TLogHealth logs = session.LogHealth();
    snapshot.LogBacklogLines = logs.WaitingLines;
    snapshot.LogLinesLost = logs.LostLines;
    return snapshot;
}
