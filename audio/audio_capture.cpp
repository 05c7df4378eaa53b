/*
 * Drives one PCM source from an event loop. Each wake-up reads blocks of samples, gives the
 * timeline a reading for each, hands the block and its first sample's monotonic time to the
 * demodulator, and queues the finished frames with their on-time mark moved to the real-time
 * clock. The state in status_ gates the calls: OnReady reads while Capturing, tries to resume
 * while Suspended and otherwise does nothing. A read error goes through Recover, which restarts
 * the stream, waits for a resume or ends in Fail. The timeline and demodulator are kept after a
 * stop, so Status and SampleTimeNs still answer then.
 */
#include "audio/audio_capture.h"

#include "audio/alsa_pcm.h"

#include <cerrno>
#include <span>
#include <utility>

namespace {

// A suspended device does not wake the loop when the system is back.
constexpr int kRetrySuspendedMs = 250;

} // namespace

TAudioCapture::TAudioCapture(TAudioCaptureSettings settings)
    : TAudioCapture(std::move(settings), std::make_unique<TAlsaPcm>()) {}

TAudioCapture::TAudioCapture(TAudioCaptureSettings settings, std::unique_ptr<IPcmSource> source)
    : settings_(std::move(settings)), source_(std::move(source)) {}

TAudioCapture::~TAudioCapture() {
    source_->Close();
}

TAudioError TAudioCapture::Start() {
    Stop();
    status_ = {};
    TPcmFormat format;
    TAudioError error = source_->Open({.Device = settings_.Device,
                                       .SampleRate = settings_.SampleRate,
                                       .Channels = settings_.Channels,
                                       .PeriodMs = settings_.PeriodMs,
                                       .BufferMs = settings_.BufferMs},
                                      format);
    // The device may agree to another rate or channel count than asked for, so the format is
    // checked after opening. A buffer below one frame is refused too, since OnReady takes its read
    // budget from it and would never read.
    const bool demodulates = format.SampleRate >= TAmDemodulator::MinSampleRate &&
                             format.SampleRate <= TAmDemodulator::MaxSampleRate;
    const bool hasChannel = settings_.Channel >= 0 && settings_.Channel < format.Channels;
    if (!error && (!demodulates || !hasChannel || format.BufferFrames < 1)) {
        error = {EAudioError::Unsupported, EINVAL};
    }
    if (error) {
        source_->Close();
        status_.State = ECaptureState::Failed;
        status_.Error = error;
        return error;
    }
    status_.Format = format;
    status_.State = ECaptureState::Capturing;
    timeline_.emplace(format.SampleRate);
    demodulator_.emplace(TAmDemodSettings{.SampleRate = static_cast<double>(format.SampleRate)});
    buffer_.assign(static_cast<size_t>(format.BufferFrames * format.Channels), 0);
    return {};
}

void TAudioCapture::Stop() {
    // A failed capture has already closed its device, so it stays Failed and keeps its error.
    if (DeviceOpen(status_.State)) {
        End();
        status_.State = ECaptureState::Closed;
    }
}

void TAudioCapture::End() {
    if (demodulator_) {
        // Finishing makes the demodulator give up the frame in progress, so the frames are
        // collected once more after it.
        demodulator_->Finish();
        CollectFrames();
    }
    source_->Close();
}

void TAudioCapture::Fail(const TAudioError& error) {
    status_.Error = error;
    End();
    status_.State = ECaptureState::Failed;
}

std::vector<pollfd> TAudioCapture::PollDescriptors() const {
    return DeviceOpen(status_.State) ? source_->PollDescriptors() : std::vector<pollfd>{};
}

int TAudioCapture::RetryAfterMs() const {
    return status_.State == ECaptureState::Suspended ? kRetrySuspendedMs : -1;
}

void TAudioCapture::OnReady() {
    if (status_.State == ECaptureState::Suspended) {
        const TAudioError resumed = source_->Resume();
        // Still suspended: the state is left alone, so RetryAfterMs keeps asking for another try.
        if (resumed.Kind == EAudioError::Suspended) {
            return;
        }
        if (resumed) {
            Fail(resumed);
            return;
        }
        // This only marks the break; the next reading starts the new line and counts the samples
        // lost.
        timeline_->Restart();
        status_.State = ECaptureState::Capturing;
    }
    if (status_.State != ECaptureState::Capturing) {
        return;
    }
    source_->Acknowledge();
    const int64_t channels = status_.Format.Channels;
    int64_t budget = status_.Format.BufferFrames;
    while (budget > 0) {
        // Each read starts at the front of the buffer again, as Feed has used the block before.
        // The room shrinks with the budget: of 24000 frames, a read of 960 leaves 23040 for the
        // next.
        const auto room = static_cast<size_t>(budget * channels);
        const TPcmRead read = source_->Read(std::span(buffer_).first(room));
        if (read.Error) {
            Recover(read.Error);
            return;
        }
        if (read.Frames == 0) {
            return;
        }
        Feed(read);
        budget -= read.Frames;
    }
}

void TAudioCapture::Recover(const TAudioError& error) {
    status_.Error = error;
    switch (error.Kind) {
    case EAudioError::Overrun:
        // The samples in the buffer are gone with those the card could not
        // put there, so the next block's time is at least a buffer later than
        // the blocks before say: the demodulator sees the gap and cuts its frame.
        ++status_.Overruns;
        if (const TAudioError restarted = source_->Restart()) {
            Fail(restarted);
            return;
        }
        timeline_->Restart();
        return;
    case EAudioError::Suspended:
        ++status_.Suspends;
        status_.State = ECaptureState::Suspended;
        return;
    default:
        Fail(error);
        return;
    }
}

void TAudioCapture::Feed(const TPcmRead& read) {
    // The newest sample the device held, `delay` - 1 after the first one read,
    // was at the converter by the reading's time: just so, when the reading
    // came as it arrived.
    const int64_t first = status_.SamplesRead;
    // Added before the block is timed, because the timeline gives 0 until it has a reading. With
    // 9600 frames read so far and a delay of 960, the reading is for sample 10559, while the
    // block's time is that of sample 9600.
    timeline_->Add(first + read.DelayFrames - 1, read.MonotonicNs, read.RealtimeOffsetNs);
    const auto samples = static_cast<size_t>(read.Frames * status_.Format.Channels);
    demodulator_->Feed(std::span<const int16_t>(buffer_).first(samples), status_.Format.Channels,
                       settings_.Channel, timeline_->MonotonicNs(first));
    status_.SamplesRead += read.Frames;
    CollectFrames();
}

void TAudioCapture::CollectFrames() {
    for (TAmFrame& frame : demodulator_->TakeFrames()) {
        if (frame.HasOnTime) {
            // The demodulator works in monotonic time throughout, so a step of the real-time clock
            // does not disturb it; the offset is applied here, as the frame leaves.
            frame.OnTimeNs = timeline_->RealtimeNs(frame.OnTimeNs);
        }
        frames_.push_back({std::move(frame), timeline_->Timing()});
    }
}

std::vector<TAudioFrame> TAudioCapture::TakeFrames() {
    return std::exchange(frames_, {});
}

TAudioCaptureStatus TAudioCapture::Status() const {
    // The timeline's and demodulator's figures are filled into the copy; status_ itself does not
    // hold them.
    TAudioCaptureStatus status = status_;
    if (timeline_) {
        status.SamplesLost = timeline_->LostSamples();
        status.TimingJumps = timeline_->Jumps();
        status.Timing = timeline_->Timing();
        status.TimestampSpreadUs = timeline_->SpreadUs();
    }
    if (demodulator_) {
        status.Signal = demodulator_->Status();
    }
    return status;
}

int64_t TAudioCapture::SampleTimeNs(int64_t sample) const {
    return timeline_ ? timeline_->RealtimeNs(timeline_->MonotonicNs(sample)) : 0;
}
