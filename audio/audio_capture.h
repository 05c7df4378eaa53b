#pragma once
// AM IRIG-B from a sound card: the capture of one channel of an ALSA PCM,
// each sample timed on the PC's clock (capture_timeline.h) and fed to the AM
// demodulator, whose frames come out with the on-time mark on CLOCK_REALTIME:
// PC - IRIG is that time minus the time the frame carries.
//
// Made for an event loop: Start opens the device non-blocking; the loop
// watches PollDescriptors and calls OnReady when one fires (and after
// RetryAfterMs when that is not -1); OnReady reads what the device has and
// returns. No thread of its own: the device's buffer (half a second by
// default) covers a loop that is busy for a while, and an overrun, should it
// not, is recovered from and counted. Every error is data in Status().

#include "audio/audio_error.h"
#include "audio/capture_timeline.h"
#include "audio/pcm_source.h"
#include "demod/am_demodulator.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct TAudioCaptureSettings {
    std::string Device = "default"; // an ALSA PCM name: "hw:1,0", "plughw:1", "default", ...
    int SampleRate = 48000;         // asked for; the card may give the nearest it has
    int Channels = 1;
    int Channel = 0; // the one carrying the signal, 0 the first
    int PeriodMs = 20;
    int BufferMs = 500;
};

struct TAudioFrame {
    // The demodulator's frame; OnTimeNs on CLOCK_REALTIME.
    TAmFrame Frame;
    ECaptureTiming Timing = ECaptureTiming::Timestamps;
};

enum class ECaptureState : uint8_t {
    Closed,    // not started, or stopped
    Capturing, // reading samples
    Suspended, // the system suspended the device; resumed when it can be
    Failed,    // could not start, or stopped by an error (see Error)
};

// The device is open: reading samples, or waiting to resume them.
constexpr bool DeviceOpen(ECaptureState state) {
    return state == ECaptureState::Capturing || state == ECaptureState::Suspended;
}

struct TAudioCaptureStatus {
    ECaptureState State = ECaptureState::Closed;
    TAudioError Error;       // the last error, recovered from or not
    TPcmFormat Format;       // what the device agreed to
    int64_t SamplesRead = 0; // frames of the device, since Start
    int64_t SamplesLost = 0; // across overruns, suspends and jumps, as the timestamps tell
    int64_t Overruns = 0;    // recovered from
    int64_t Suspends = 0;    // resumed from
    int64_t TimingJumps = 0; // the timestamps jumped without an overrun
    ECaptureTiming Timing = ECaptureTiming::Timestamps;
    double TimestampSpreadUs = 0.0; // how far the device's timestamps scatter
    TAmSignalStatus Signal;
};

class TAudioCapture {
public:
    // Captures from ALSA.
    explicit TAudioCapture(TAudioCaptureSettings settings);
    // Captures from another source (the tests' scripted devices).
    TAudioCapture(TAudioCaptureSettings settings, std::unique_ptr<IPcmSource> source);
    ~TAudioCapture();
    TAudioCapture(const TAudioCapture&) = delete;
    TAudioCapture& operator=(const TAudioCapture&) = delete;

    // Opens the device and starts capturing; the error when it cannot (also
    // in Status()). A capture already running is stopped first.
    TAudioError Start();
    // Stops capturing; the frame being read comes out cut.
    void Stop();

    // What the event loop watches; they change only with Start, Stop and a
    // failure.
    std::vector<pollfd> PollDescriptors() const;
    // -1: wait for the descriptors; else call OnReady after this many
    // milliseconds even if none fires (a suspended device does not wake it).
    int RetryAfterMs() const;
    // Reads what the device has, up to a buffer's worth (a device that gives
    // samples faster than real time leaves the loop its turn).
    void OnReady();

    // The frames read since the last call, in order.
    std::vector<TAudioFrame> TakeFrames();
    TAudioCaptureStatus Status() const;
    // A sample's time (counted from the first one read) on CLOCK_REALTIME, by
    // the current timing; 0 before the first read.
    int64_t SampleTimeNs(int64_t sample) const;

private:
    void Feed(const TPcmRead& read);
    void CollectFrames();
    // Handles an error of a read: recovers, waits for a resume, or fails.
    void Recover(const TAudioError& error);
    void Fail(const TAudioError& error);
    void End();

    TAudioCaptureSettings settings_;
    std::unique_ptr<IPcmSource> source_;
    TAudioCaptureStatus status_;
    std::optional<TCaptureTimeline> timeline_;
    std::optional<TAmDemodulator> demodulator_;
    std::vector<int16_t> buffer_;
    std::vector<TAudioFrame> frames_;
};
