/*
 * Carries samples from capture blocks to timed frames in one pass. Each block is checked against
 * the capture clock, then mixed piece by piece into carrier cycles. Cycles from a settled lock
 * feed the element reader, its elements drive the frame reader, and finished or broken frames come
 * back as drafts that Deliver times and queues for TakeFrames. A frame's starting edge is normally
 * measured while its cycles are still in the history, long before the frame is complete. When the
 * stream is interrupted, the open frame has to be broken off before the state that times it is
 * reset.
 */
#include "demod/am_demodulator.h"

#include "demod/on_time_fit.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <utility>

namespace {

// The samples go to the tracker in pieces of this size, so the cycles they
// complete are handled before the next piece, whatever the block's size.
constexpr size_t kChunkSamples = 4096;
// Cycles on either side of the reference marker's edge whose phases fix it:
// the markers P0 and Pr and four elements more each way.
constexpr int kFitHalfWidth = 50;
// A cycle weaker than this share of the space is a dropout: it does not
// steer the carrier lock.
constexpr double kWeakShareOfSpace = 0.25;
// A measured rate further off than this is not believed.
constexpr double kMaxRateError = 5e-3;

} // namespace

TAmDemodulator::TAmDemodulator(const TAmDemodSettings& settings)
    : settings_(settings), clock_(settings.SampleRate, settings.GapToleranceNs),
      tracker_(settings.SampleRate) {
    // The negated range also rejects NaN, which fails both comparisons.
    if (!(settings.SampleRate >= MinSampleRate && settings.SampleRate <= MaxSampleRate)) {
        throw std::invalid_argument("AM demodulator: sample rate out of range");
    }
}

void TAmDemodulator::Feed(std::span<const int16_t> samples, int64_t firstSampleNs) {
    FeedSamples(samples.data(), samples.size(), 1, firstSampleNs);
}

void TAmDemodulator::Feed(std::span<const int16_t> interleaved, int channels, int channel,
                          int64_t firstSampleNs) {
    if (channels < 1 || channel < 0 || channel >= channels) {
        throw std::invalid_argument("AM demodulator: no such channel");
    }
    const auto stride = static_cast<size_t>(channels);
    // With 2 channels and channel 1, 960 values start at offset 1 and give 480 samples, 2 apart.
    // The division drops an incomplete frame at the end.
    FeedSamples(interleaved.data() + channel, interleaved.size() / stride, stride, firstSampleNs);
}

void TAmDemodulator::Feed(std::span<const float> samples, int64_t firstSampleNs) {
    FeedSamples(samples.data(), samples.size(), 1, firstSampleNs);
}

template <typename TSample>
void TAmDemodulator::FeedSamples(const TSample* samples, size_t count, size_t stride,
                                 int64_t firstSampleNs) {
    // An empty block's capture time is neither checked nor recorded.
    if (count == 0) {
        return;
    }
    if (!clock_.Follows(nextSample_, firstSampleNs)) {
        // The frame being read is timed by the blocks before, then all starts again.
        Break(EAmFault::CaptureGap);
        clock_.Clear();
        tracker_.Restart();
        elements_.Reset();
        rate_.Clear();
        ++counts_.CaptureGaps;
    }
    // nextSample_ runs on across a gap: it numbers the samples fed, not the time passed, and the
    // cleared clock ties that number to the new block's time.
    clock_.Add(nextSample_, firstSampleNs);
    while (count > 0) {
        const size_t chunk = std::min(count, kChunkSamples);
        tracker_.Mix(samples, chunk, stride);
        samples += chunk * stride;
        count -= chunk;
        nextSample_ += static_cast<int64_t>(chunk);
        for (const TCarrierCycle& cycle : tracker_.Cycles()) {
            OnCycle(cycle);
        }
        tracker_.Cycles().clear();
    }
}

void TAmDemodulator::OnCycle(const TCarrierCycle& cycle) {
    history_.Push(cycle);
    // lock_ starts at 0 and the tracker counts up on taking a lock, so the first locked cycle
    // comes through here too. A changed count means the oscillator jumped in phase, and the old
    // element timing no longer holds. Break precedes Reset because timing the cut frame may still
    // ask elements_ for its windows.
    if (!cycle.Locked || cycle.Lock != lock_) {
        if (elements_.Aligned()) {
            Break(EAmFault::CarrierLost);
        }
        elements_.Reset();
        if (!cycle.Locked) {
            return;
        }
        lock_ = cycle.Lock;
    }
    // A realignment shows only as a change of this count across the call. The old frame is broken
    // off before the element is passed on, so that element counts towards what follows.
    const int64_t realignments = elements_.Realignments();
    const std::optional<TElement> element = elements_.OnCycle(history_, cycle);
    if (elements_.Realignments() != realignments) {
        Break(EAmFault::Realigned);
    }
    if (element) {
        if (element->Symbol == u'?') {
            ++counts_.UnreadableElements;
        }
        frameReader_.OnElement(*element, drafts_);
        Deliver();
    }
    // A limit of 0 turns the weak-cycle test off, as no magnitude lies below it. Mix has already
    // run over the whole chunk, so a new limit acts from the next one.
    tracker_.SetWeakBelow(elements_.HasLevels() ? kWeakShareOfSpace * elements_.Space() : 0.0);

    const std::optional<int64_t> reading = frameReader_.Reading();
    // Must stay after Deliver: a new reference replaces the fit that the delivered frame still
    // needs. The windows are stored with it, so a later change of polarity does not move this
    // frame's edge.
    if (reading && (!fit_ || fit_->Reference != *reading)) {
        fit_ = TPendingFit{*reading, elements_.Windows(), false, std::nullopt};
    }
    // The history holds 256 cycles, but a frame lasts about 1000. With the reference at cycle 1000
    // the fit runs at cycle 1050; by cycle 2000 only 1745 to 2000 would be left.
    if (fit_ && !fit_->Done && cycle.Index >= fit_->Reference + kFitHalfWidth) {
        fit_->Crossing = FitCrossing(history_, fit_->Reference, fit_->Windows, kFitHalfWidth);
        fit_->Done = true;
    }
}

void TAmDemodulator::Break(EAmFault why) {
    frameReader_.Break(why, drafts_);
    Deliver();
}

std::optional<TSamplePosition> TAmDemodulator::CrossingOf(int64_t referenceCycle) {
    if (!fit_ || fit_->Reference != referenceCycle) {
        return FitCrossing(history_, referenceCycle, elements_.Windows(), kFitHalfWidth);
    }
    if (!fit_->Done) {
        // Cut before the cycles after its edge came: what there is.
        fit_->Crossing = FitCrossing(history_, fit_->Reference, fit_->Windows, kFitHalfWidth);
        fit_->Done = true;
    }
    return fit_->Crossing;
}

void TAmDemodulator::Deliver() {
    for (TFrameDraft& draft : drafts_) {
        TAmFrame frame;
        frame.Text = std::move(draft.Text);
        frame.State = draft.State;
        frame.Fault = draft.Fault;
        frame.FaultBit = draft.FaultBit;
        const std::optional<TSamplePosition> crossing = CrossingOf(draft.ReferenceCycle);
        // A good frame's mark enters the rate before the clock is set, so the frame is timed with
        // what its own mark added.
        if (crossing && frame.State == EAmFrameState::Good) {
            rate_.Add(draft.ReferenceCycle, *crossing);
        }
        clock_.SetSamplesPerSecond(TrueRate());
        if (crossing) {
            frame.HasOnTime = true;
            frame.OnTimeNs = clock_.TimeNs(*crossing);
            frame.OnTimeSample = crossing->Value();
        }
        switch (frame.State) {
        case EAmFrameState::Good:
            ++counts_.GoodFrames;
            break;
        case EAmFrameState::Faulty:
            ++counts_.FaultyFrames;
            break;
        case EAmFrameState::Cut:
            ++counts_.CutFrames;
            break;
        }
        frames_.push_back(std::move(frame));
    }
    drafts_.clear();
}

double TAmDemodulator::TrueRate() const {
    std::optional<double> rate = rate_.SamplesPerSecond();
    if (!rate && tracker_.Locked()) {
        rate = kCarrierHz / tracker_.Rate();
    }
    // At nominal 48000, a measured 48005 is about 0.01 % off and believed; 48300 is 0.625 % off,
    // beyond the 0.5 % limit, so the nominal rate is used.
    const bool believable = rate && std::abs(*rate / settings_.SampleRate - 1.0) < kMaxRateError;
    return believable ? *rate : settings_.SampleRate;
}

void TAmDemodulator::Finish() {
    Break(EAmFault::EndOfSignal);
}

std::vector<TAmFrame> TAmDemodulator::TakeFrames() {
    return std::exchange(frames_, {});
}

TAmSignalStatus TAmDemodulator::Status() const {
    // Only the counters are kept up in counts_; the other fields start at their defaults and stay
    // there while their source is unknown.
    TAmSignalStatus status = counts_;
    const bool reading = elements_.Aligned() && elements_.HasLevels();
    if (!tracker_.Locked()) {
        status.Lock = EAmLock::NoCarrier;
    } else if (!reading) {
        status.Lock = EAmLock::Carrier;
    } else {
        status.Lock = frameReader_.Framed() ? EAmLock::Frames : EAmLock::Elements;
    }
    status.Level = elements_.HasLevels() ? elements_.Mark() : tracker_.Magnitude();
    if (elements_.HasLevels() && elements_.Space() > 0.0) {
        status.ModulationRatio = elements_.Mark() / elements_.Space();
    }
    const double samplesPerCycle = 1.0 / tracker_.Rate();
    if (elements_.HasLevels() && elements_.Noise() > 0.0) {
        // One cycle's amplitude has 2 / N of the noise power of one sample.
        const double noisePower = elements_.Noise() * samplesPerCycle / 2.0;
        // A sine of amplitude A has power A * A / 2. A mark of 0.5, noise of 1e-6 and 48 samples a
        // cycle give 0.125 over 2.4e-5, about 37.2 dB.
        status.SnrDb = 10.0 * std::log10(elements_.Mark() * elements_.Mark() / 2.0 / noisePower);
    }
    status.Inverted = elements_.Aligned() && elements_.Windows() == kFallingWindows;
    status.CarrierHz = tracker_.Rate() * settings_.SampleRate;
    if (const std::optional<double> rate = rate_.SamplesPerSecond()) {
        status.SampleRateErrorPpm = (*rate / settings_.SampleRate - 1.0) * 1e6;
        status.SampleRateErrorFromFrames = true;
    } else if (tracker_.Locked()) {
        // Takes the carrier as exactly 1 kHz: 48.0048 samples a cycle at nominal 48000 reads as
        // +100 ppm.
        status.SampleRateErrorPpm =
            (kCarrierHz * samplesPerCycle / settings_.SampleRate - 1.0) * 1e6;
    }
    return status;
}
