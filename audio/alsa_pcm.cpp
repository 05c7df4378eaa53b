#include "audio/alsa_pcm.h"

#include <algorithm>
#include <alsa/asoundlib.h>
#include <cerrno>
#include <ctime>

namespace {

int64_t Nanoseconds(const timespec& t) {
    return static_cast<int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

int64_t ClockNs(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return Nanoseconds(t);
}

// CLOCK_REALTIME read between two readings of CLOCK_MONOTONIC, against their middle.
int64_t RealtimeOffsetNs() {
    const int64_t before = ClockNs(CLOCK_MONOTONIC);
    const int64_t realtime = ClockNs(CLOCK_REALTIME);
    const int64_t after = ClockNs(CLOCK_MONOTONIC);
    return realtime - (before + (after - before) / 2);
}

TAudioError OpenError(int result) {
    const int code = -result;
    switch (code) {
    case ENOENT:
    case ENXIO:
    case ENODEV:
        return {EAudioError::NoDevice, code};
    case EBUSY:
    case EAGAIN:
        return {EAudioError::Busy, code};
    default:
        return {EAudioError::Failed, code};
    }
}

// An error while capturing.
TAudioError RunError(int result) {
    const int code = -result;
    switch (code) {
    case EPIPE:
        return {EAudioError::Overrun, code};
    case ESTRPIPE:
        return {EAudioError::Suspended, code};
    case ENODEV:
    case ENOTTY:
    case EBADFD:
        return {EAudioError::Disconnected, code};
    default:
        return {EAudioError::Failed, code};
    }
}

} // namespace

TAlsaPcm::~TAlsaPcm() {
    Close();
}

TAudioError TAlsaPcm::Open(const TPcmRequest& request, TPcmFormat& format) {
    Close();
    const int opened =
        snd_pcm_open(&pcm_, request.Device.c_str(), SND_PCM_STREAM_CAPTURE, SND_PCM_NONBLOCK);
    if (opened < 0) {
        pcm_ = nullptr;
        return OpenError(opened);
    }
    if (const TAudioError error = Configure(request, format)) {
        Close();
        return error;
    }
    const int count = snd_pcm_poll_descriptors_count(pcm_);
    descriptors_.assign(static_cast<size_t>(count > 0 ? count : 0), pollfd{});
    if (count <= 0 || snd_pcm_poll_descriptors(pcm_, descriptors_.data(),
                                               static_cast<unsigned>(count)) != count) {
        Close();
        return {EAudioError::Failed, EIO};
    }
    if (const int started = snd_pcm_start(pcm_); started < 0) {
        const TAudioError error = RunError(started);
        Close();
        return error;
    }
    return {};
}

TAudioError TAlsaPcm::Configure(const TPcmRequest& request, TPcmFormat& format) {
    snd_pcm_hw_params_t* hw = nullptr;
    snd_pcm_hw_params_alloca(&hw);
    const auto refused = [](int result) {
        return TAudioError{EAudioError::Unsupported, -result};
    };
    if (const int r = snd_pcm_hw_params_any(pcm_, hw); r < 0) {
        return refused(r);
    }
    if (const int r = snd_pcm_hw_params_set_access(pcm_, hw, SND_PCM_ACCESS_RW_INTERLEAVED);
        r < 0) {
        return refused(r);
    }
    if (const int r = snd_pcm_hw_params_set_format(pcm_, hw, SND_PCM_FORMAT_S16_LE); r < 0) {
        return refused(r);
    }
    unsigned channels = static_cast<unsigned>(request.Channels);
    if (const int r = snd_pcm_hw_params_set_channels_near(pcm_, hw, &channels); r < 0) {
        return refused(r);
    }
    unsigned rate = static_cast<unsigned>(request.SampleRate);
    if (const int r = snd_pcm_hw_params_set_rate_near(pcm_, hw, &rate, nullptr); r < 0) {
        return refused(r);
    }
    unsigned bufferUs = static_cast<unsigned>(request.BufferMs) * 1000;
    unsigned periodUs = static_cast<unsigned>(request.PeriodMs) * 1000;
    // A card that cannot take these times takes what it can: both are only limits.
    snd_pcm_hw_params_set_buffer_time_near(pcm_, hw, &bufferUs, nullptr);
    snd_pcm_hw_params_set_period_time_near(pcm_, hw, &periodUs, nullptr);
    if (const int r = snd_pcm_hw_params(pcm_, hw); r < 0) {
        return refused(r);
    }
    snd_pcm_uframes_t period = 0;
    snd_pcm_uframes_t buffer = 0;
    snd_pcm_hw_params_get_period_size(hw, &period, nullptr);
    snd_pcm_hw_params_get_buffer_size(hw, &buffer);
    snd_pcm_hw_params_get_rate(hw, &rate, nullptr);
    snd_pcm_hw_params_get_channels(hw, &channels);

    snd_pcm_sw_params_t* sw = nullptr;
    snd_pcm_sw_params_alloca(&sw);
    snd_pcm_sw_params_current(pcm_, sw);
    snd_pcm_sw_params_set_avail_min(pcm_, sw, period);
    snd_pcm_sw_params_set_tstamp_mode(pcm_, sw, SND_PCM_TSTAMP_ENABLE);
    monotonic_ = snd_pcm_sw_params_set_tstamp_type(pcm_, sw, SND_PCM_TSTAMP_TYPE_MONOTONIC) == 0;
    if (const int r = snd_pcm_sw_params(pcm_, sw); r < 0) {
        return {EAudioError::Failed, -r};
    }
    channels_ = static_cast<int>(channels);
    format = {.SampleRate = static_cast<int>(rate),
              .Channels = channels_,
              .PeriodFrames = static_cast<int64_t>(period),
              .BufferFrames = static_cast<int64_t>(buffer)};
    return {};
}

void TAlsaPcm::Close() {
    if (pcm_) {
        snd_pcm_close(pcm_);
        pcm_ = nullptr;
    }
    descriptors_.clear();
}

void TAlsaPcm::Acknowledge() {
    if (!pcm_ || descriptors_.empty()) {
        return;
    }
    std::vector<pollfd> fired = descriptors_;
    if (poll(fired.data(), fired.size(), 0) > 0) {
        unsigned short events = 0;
        snd_pcm_poll_descriptors_revents(pcm_, fired.data(), static_cast<unsigned>(fired.size()),
                                         &events);
    }
}

TPcmRead TAlsaPcm::Read(std::span<int16_t> out) {
    TPcmRead read;
    if (!pcm_) {
        read.Error = {EAudioError::Failed, EBADF};
        return read;
    }
    snd_pcm_status_t* status = nullptr;
    snd_pcm_status_alloca(&status);
    if (const int r = snd_pcm_status(pcm_, status); r < 0) {
        read.Error = RunError(r);
        return read;
    }
    switch (snd_pcm_status_get_state(status)) {
    case SND_PCM_STATE_XRUN:
        read.Error = RunError(-EPIPE);
        return read;
    case SND_PCM_STATE_SUSPENDED:
        read.Error = RunError(-ESTRPIPE);
        return read;
    case SND_PCM_STATE_DISCONNECTED:
        read.Error = RunError(-ENODEV);
        return read;
    default:
        break;
    }
    const auto avail = static_cast<int64_t>(snd_pcm_status_get_avail(status));
    const auto room = static_cast<int64_t>(out.size()) / channels_;
    const int64_t wanted = std::min(avail, room);
    if (wanted <= 0) {
        return read;
    }
    snd_htimestamp_t stamp{};
    snd_pcm_status_get_htstamp(status, &stamp);
    read.MonotonicNs = Nanoseconds(stamp);
    read.DelayFrames = snd_pcm_status_get_delay(status);
    read.RealtimeOffsetNs = RealtimeOffsetNs();
    if (!monotonic_) {
        // Timestamps on the real-time clock: taken back to the monotonic one.
        read.MonotonicNs -= read.RealtimeOffsetNs;
    }
    const snd_pcm_sframes_t got =
        snd_pcm_readi(pcm_, out.data(), static_cast<snd_pcm_uframes_t>(wanted));
    if (got == -EAGAIN) {
        return read;
    }
    if (got < 0) {
        read.Error = RunError(static_cast<int>(got));
        return read;
    }
    read.Frames = got;
    return read;
}

TAudioError TAlsaPcm::Restart() {
    if (!pcm_) {
        return {EAudioError::Failed, EBADF};
    }
    if (const int r = snd_pcm_prepare(pcm_); r < 0) {
        return RunError(r);
    }
    if (const int r = snd_pcm_start(pcm_); r < 0) {
        return RunError(r);
    }
    return {};
}

TAudioError TAlsaPcm::Resume() {
    if (!pcm_) {
        return {EAudioError::Failed, EBADF};
    }
    const int resumed = snd_pcm_resume(pcm_);
    if (resumed == -EAGAIN) {
        return {EAudioError::Suspended, EAGAIN};
    }
    if (resumed == 0) {
        // A capture that resumes has to be started again on some cards.
        if (snd_pcm_state(pcm_) == SND_PCM_STATE_PREPARED) {
            if (const int r = snd_pcm_start(pcm_); r < 0) {
                return RunError(r);
            }
        }
        return {};
    }
    // The card cannot resume where it stopped (ENOSYS): it starts afresh.
    return Restart();
}
