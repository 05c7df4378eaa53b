#pragma once
// Playback of 16-bit samples on an ALSA PCM by name ("hw:1,0", "default",
// ...), at the sound card's pace. The card's own timestamps and delay tell
// when the sample written next reaches its converter, so the signal can be
// put on a given instant of the PC's real-time clock; from there on the card's
// clock keeps the time, with whatever rate error it has.

#include <cstdint>
#include <memory>
#include <span>
#include <string>

struct _snd_pcm;

enum class EPlayResult { Played, Stopped, Failed };

class TAlsaPlayback {
public:
    // Opens the device and starts it on a little silence. On failure returns
    // null and sets `error`.
    static std::unique_ptr<TAlsaPlayback> Open(const std::string& device, int sampleRate,
                                               int channels, std::string& error);
    ~TAlsaPlayback();
    TAlsaPlayback(const TAlsaPlayback&) = delete;
    TAlsaPlayback& operator=(const TAlsaPlayback&) = delete;

    // When the sample written next reaches the converter, on CLOCK_REALTIME
    // (nanoseconds since 1970).
    int64_t NextSampleUtcNs();
    // Silence until the sample written next reaches the converter at `utcNs`.
    EPlayResult SilenceUntil(int64_t utcNs, std::string& error);
    // Writes every frame (interleaved), waiting for room; stops early on a
    // stop request. An underrun is recovered from, and said on standard error.
    EPlayResult Play(std::span<const int16_t> interleaved, std::string& error);
    // Waits until the card has played everything.
    void Drain();

private:
    TAlsaPlayback(_snd_pcm* pcm, std::string device, int sampleRate, int channels);

    _snd_pcm* pcm_;
    std::string device_;
    int sampleRate_;
    int channels_;
};
