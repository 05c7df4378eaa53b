#pragma once
// Where the capture gets its samples: a sound card's PCM (ALSA, alsa_pcm.h).
// Each read hands out what the device has, with the reading of its clock that
// times those samples; errors come back as data and the capture decides what
// to do about them.

#include "audio/audio_error.h"

#include <cstdint>
#include <poll.h>
#include <span>
#include <string>
#include <vector>

struct TPcmRequest {
    std::string Device;
    int SampleRate = 48000;
    int Channels = 1;
    int PeriodMs = 20;
    int BufferMs = 500;
};

// What the device agreed to.
struct TPcmFormat {
    int SampleRate = 0;
    int Channels = 0;
    int64_t PeriodFrames = 0;
    int64_t BufferFrames = 0;
};

struct TPcmRead {
    int64_t Frames = 0; // whole frames read, interleaved; 0 with nothing to read
    // Just before the read, the device said that the sample DelayFrames after
    // the first one read was at its converter at MonotonicNs (CLOCK_MONOTONIC),
    // while CLOCK_REALTIME was RealtimeOffsetNs ahead of CLOCK_MONOTONIC.
    int64_t MonotonicNs = 0;
    int64_t DelayFrames = 0;
    int64_t RealtimeOffsetNs = 0;
    TAudioError Error; // Overrun, Suspended, Disconnected or Failed: nothing read
};

class IPcmSource {
public:
    virtual ~IPcmSource() = default;

    // Opens the device and starts it capturing 16-bit samples.
    virtual TAudioError Open(const TPcmRequest& request, TPcmFormat& format) = 0;
    virtual void Close() = 0;

    // The descriptors an event loop watches while the device is open, with
    // the events ALSA asks for.
    virtual std::vector<pollfd> PollDescriptors() const = 0;
    // After the descriptors fired: lets the device's plugin take note (some
    // clear their descriptors then).
    virtual void Acknowledge() = 0;

    // Reads, without waiting, up to out.size() / Channels frames.
    virtual TPcmRead Read(std::span<int16_t> out) = 0;
    // After an overrun: starts capturing again.
    virtual TAudioError Restart() = 0;
    // After a suspend: Suspended while the device cannot resume yet.
    virtual TAudioError Resume() = 0;
};
