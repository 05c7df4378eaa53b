#pragma once
// A sound card's capture PCM through ALSA, by name ("hw:1,0", "plughw:1",
// "default", or any PCM of the ALSA configuration): 16-bit little-endian
// interleaved samples, opened non-blocking so that an event loop can watch its
// descriptors.
//
// The timing of each read comes from snd_pcm_status taken right before it: the
// kernel takes the status's timestamp together with the hardware pointer, and
// its delay counts every sample between the converter and the reader (those
// waiting in the buffer and in the card's FIFO), so the sample `delay` after the
// next one read was at the converter at that instant. The other choices ALSA
// offers do worse: the trigger timestamp is a single instant at the start and
// cannot follow the card's clock as it drifts; the audio timestamp is only as
// good as the driver (most have none beyond the pointer); reading the clock at
// the read adds however late the event loop got to it. The timestamps are asked
// for on CLOCK_MONOTONIC, which never steps; CLOCK_REALTIME is read beside it.

#include "audio/pcm_source.h"

struct _snd_pcm;

class TAlsaPcm final : public IPcmSource {
public:
    TAlsaPcm() = default;
    ~TAlsaPcm() override;
    TAlsaPcm(const TAlsaPcm&) = delete;
    TAlsaPcm& operator=(const TAlsaPcm&) = delete;

    TAudioError Open(const TPcmRequest& request, TPcmFormat& format) override;
    void Close() override;
    std::vector<pollfd> PollDescriptors() const override { return descriptors_; }
    void Acknowledge() override;
    TPcmRead Read(std::span<int16_t> out) override;
    TAudioError Restart() override;
    TAudioError Resume() override;

private:
    TAudioError Configure(const TPcmRequest& request, TPcmFormat& format);

    _snd_pcm* pcm_ = nullptr;
    int channels_ = 0;
    // Whether the timestamps are on CLOCK_MONOTONIC; an old kernel gives
    // CLOCK_REALTIME only.
    bool monotonic_ = true;
    std::vector<pollfd> descriptors_;
};
