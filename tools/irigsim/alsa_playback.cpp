#include "tools/irigsim/alsa_playback.h"

#include "tools/irigsim/stop_request.h"

#include <algorithm>
#include <alsa/asoundlib.h>
#include <cmath>
#include <ctime>
#include <iostream>
#include <utility>
#include <vector>

namespace {

constexpr unsigned kBufferUs = 200'000;
constexpr unsigned kPeriodUs = 20'000;
constexpr double kNsPerSecond = 1e9;

int64_t ClockNs(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return static_cast<int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

std::string AlsaError(const std::string& device, const char* what, int result) {
    return "cannot " + std::string(what) + " " + device + ": " + snd_strerror(result);
}

} // namespace

std::unique_ptr<TAlsaPlayback> TAlsaPlayback::Open(const std::string& device, int sampleRate,
                                                   int channels, std::string& error) {
    // Opened without waiting, so that a device another program holds is an
    // error rather than a wait; written to with waits, at the card's pace.
    snd_pcm_t* pcm = nullptr;
    if (const int r = snd_pcm_open(&pcm, device.c_str(), SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK);
        r < 0) {
        error = AlsaError(device, "open", r);
        return nullptr;
    }
    std::unique_ptr<TAlsaPlayback> playback(new TAlsaPlayback(pcm, device, sampleRate, channels));
    if (const int r = snd_pcm_nonblock(pcm, 0); r < 0) {
        error = AlsaError(device, "open", r);
        return nullptr;
    }
    snd_pcm_hw_params_t* hw = nullptr;
    snd_pcm_hw_params_alloca(&hw);
    unsigned bufferUs = kBufferUs;
    unsigned periodUs = kPeriodUs;
    int r = snd_pcm_hw_params_any(pcm, hw);
    if (r >= 0) {
        r = snd_pcm_hw_params_set_access(pcm, hw, SND_PCM_ACCESS_RW_INTERLEAVED);
    }
    if (r >= 0) {
        r = snd_pcm_hw_params_set_format(pcm, hw, SND_PCM_FORMAT_S16_LE);
    }
    if (r >= 0) {
        r = snd_pcm_hw_params_set_channels(pcm, hw, static_cast<unsigned>(channels));
    }
    if (r >= 0) {
        // The signal is made at this rate: a card that has another needs a
        // plug device ("plughw:1") to convert.
        r = snd_pcm_hw_params_set_rate(pcm, hw, static_cast<unsigned>(sampleRate), 0);
    }
    if (r >= 0) {
        snd_pcm_hw_params_set_buffer_time_near(pcm, hw, &bufferUs, nullptr);
        snd_pcm_hw_params_set_period_time_near(pcm, hw, &periodUs, nullptr);
        r = snd_pcm_hw_params(pcm, hw);
    }
    if (r < 0) {
        error = "cannot play 16-bit samples at " + std::to_string(sampleRate) + " Hz on " +
                std::to_string(channels) + " channel(s) on " + device + ": " + snd_strerror(r);
        return nullptr;
    }
    snd_pcm_uframes_t period = 0;
    snd_pcm_hw_params_get_period_size(hw, &period, nullptr);
    snd_pcm_sw_params_t* sw = nullptr;
    snd_pcm_sw_params_alloca(&sw);
    snd_pcm_sw_params_current(pcm, sw);
    snd_pcm_sw_params_set_start_threshold(pcm, sw, period);
    snd_pcm_sw_params_set_tstamp_mode(pcm, sw, SND_PCM_TSTAMP_ENABLE);
    snd_pcm_sw_params_set_tstamp_type(pcm, sw, SND_PCM_TSTAMP_TYPE_GETTIMEOFDAY);
    if (r = snd_pcm_sw_params(pcm, sw); r < 0) {
        error = AlsaError(device, "set up", r);
        return nullptr;
    }
    // A period of silence starts the card, so that its timestamps run.
    const std::vector<int16_t> silence(period * static_cast<size_t>(channels), 0);
    if (playback->Play(silence, error) != EPlayResult::Played) {
        return nullptr;
    }
    return playback;
}

TAlsaPlayback::TAlsaPlayback(_snd_pcm* pcm, std::string device, int sampleRate, int channels)
    : pcm_(pcm), device_(std::move(device)), sampleRate_(sampleRate), channels_(channels) {}

TAlsaPlayback::~TAlsaPlayback() {
    snd_pcm_close(pcm_);
}

int64_t TAlsaPlayback::NextSampleUtcNs() {
    snd_pcm_status_t* status = nullptr;
    snd_pcm_status_alloca(&status);
    if (snd_pcm_status(pcm_, status) < 0 ||
        snd_pcm_status_get_state(status) != SND_PCM_STATE_RUNNING) {
        return ClockNs(CLOCK_REALTIME);
    }
    snd_htimestamp_t stamp{};
    snd_pcm_status_get_htstamp(status, &stamp);
    const int64_t at = static_cast<int64_t>(stamp.tv_sec) * 1'000'000'000 + stamp.tv_nsec;
    const auto delay = static_cast<double>(snd_pcm_status_get_delay(status));
    return at + std::llround(delay * kNsPerSecond / sampleRate_);
}

EPlayResult TAlsaPlayback::SilenceUntil(int64_t utcNs, std::string& error) {
    const double seconds = static_cast<double>(utcNs - NextSampleUtcNs()) / kNsPerSecond;
    const int64_t frames = std::max<int64_t>(0, std::llround(seconds * sampleRate_));
    const std::vector<int16_t> silence(static_cast<size_t>(frames * channels_), 0);
    return Play(silence, error);
}

EPlayResult TAlsaPlayback::Play(std::span<const int16_t> interleaved, std::string& error) {
    auto frames = static_cast<snd_pcm_sframes_t>(interleaved.size()) / channels_;
    const int16_t* at = interleaved.data();
    while (frames > 0) {
        if (StopRequested()) {
            return EPlayResult::Stopped;
        }
        const snd_pcm_sframes_t written =
            snd_pcm_writei(pcm_, at, static_cast<snd_pcm_uframes_t>(frames));
        if (written >= 0) {
            frames -= written;
            at += written * channels_;
            continue;
        }
        if (written == -EPIPE) {
            std::cerr << "irigsim: " << device_
                      << " ran out of samples (underrun); the signal goes on late\n";
        }
        if (const int r = snd_pcm_recover(pcm_, static_cast<int>(written), 1); r < 0) {
            error = AlsaError(device_, "play on", r);
            return EPlayResult::Failed;
        }
    }
    return EPlayResult::Played;
}

void TAlsaPlayback::Drain() {
    snd_pcm_drain(pcm_);
}
