#include "metrics/metrics_text.h"

#include "common/text.h"

#include <charconv>
#include <cmath>

namespace {

struct TMetric {
    std::string_view Name;
    std::string_view Type;
    std::string_view Help;
};

constexpr TMetric Up{"irigmon_up", "gauge",
                     "1 while the serial port (or, with audio input, the sound card) is open, "
                     "else 0."};
constexpr TMetric Frames{"irigmon_frames_total", "counter", "Frames received and checked."};
constexpr TMetric Missing{"irigmon_missing_frames_total", "counter",
                          "Frames that did not arrive, judged by the time of the next frame."};
constexpr TMetric CheckFailures{"irigmon_check_failures_total", "counter",
                                "Frames that failed a health check, by check."};
constexpr TMetric Age{"irigmon_last_frame_age_seconds", "gauge",
                      "Seconds since the last frame arrived (since start before the first)."};
constexpr TMetric Timestamp{"irigmon_last_frame_timestamp_seconds", "gauge",
                            "Real time the last frame arrived, in seconds since 1970 (no sample "
                            "before the first)."};
constexpr TMetric Tfom{"irigmon_tfom", "gauge",
                       "Time quality (IEEE 1344 TFOM) of the last frame: 0 locked, 15 fault."};
constexpr TMetric Ctq{"irigmon_ctq", "gauge",
                      "Continuous time quality (C37.118) of the last frame, 0 to 7."};
constexpr TMetric Offset{"irigmon_pc_minus_irig_seconds", "gauge",
                         "PC clock minus frame time, mean over the last 60 frames that followed "
                         "on and whose arrival can be trusted."};
constexpr TMetric Jitter{"irigmon_pc_minus_irig_jitter_seconds", "gauge",
                         "Standard deviation of PC clock minus frame time over the same frames."};
constexpr TMetric Mad{"irigmon_pc_minus_irig_mad_seconds", "gauge",
                      "Median absolute deviation of PC clock minus frame time over the same "
                      "frames."};
constexpr TMetric OffsetFrames{"irigmon_pc_minus_irig_frames", "gauge",
                               "Frames the PC clock minus frame time figures rest on, up to 60: "
                               "not the first after the port opened, nor frames that arrived "
                               "together or late."};
constexpr TMetric SignSeen{"irigmon_offset_sign_seen", "gauge",
                           "1 for the offset sign under which the last frame's time agrees with "
                           "the PC clock; no sample without an offset in the frame."};
constexpr TMetric Backlog{"irigmon_log_backlog_lines", "gauge",
                          "Log lines waiting in memory for a log that cannot be written."};
constexpr TMetric Lost{"irigmon_log_lines_lost_total", "counter",
                       "Log lines dropped because the waiting lines filled their limit."};
constexpr TMetric OnTimeOffset{
    "irigmon_on_time_pc_minus_irig_seconds", "gauge",
    "PC time of the last frame's on-time mark, read off the AM signal, minus its IRIG time."};
constexpr TMetric AudioLock{
    "irigmon_audio_lock", "gauge",
    "How far the demodulator has locked: 0 no carrier, 1 carrier, 2 elements, 3 frames."};
constexpr TMetric AudioLevel{"irigmon_audio_signal_level", "gauge",
                             "Peak amplitude of the AM signal's marks, full scale 1."};
constexpr TMetric AudioRatio{"irigmon_audio_modulation_ratio", "gauge",
                             "Mark amplitude over space amplitude of the AM signal."};
constexpr TMetric AudioSnr{"irigmon_audio_snr_decibels", "gauge",
                           "Mark power over the noise across the band, in dB."};
constexpr TMetric AudioRateError{
    "irigmon_audio_sample_rate_error_ratio", "gauge",
    "The sound card's sample rate error, 1e-6 being 1 ppm; positive when it takes more "
    "samples a second than it says."};
constexpr TMetric AudioLost{"irigmon_audio_samples_lost_total", "counter",
                            "Samples the capture lost, across overruns, suspends and jumps."};
constexpr TMetric AudioOverruns{"irigmon_audio_overruns_total", "counter",
                                "Times the capture fell behind the sound card and recovered."};
constexpr TMetric BuildInfo{"irigmon_build_info", "gauge",
                            "Always 1; the program's version in the version label."};

class TExposition {
public:
    explicit TExposition(const TMetricsLabels& labels) {
        labels_ = "port=\"" + EscapeLabelValue(labels.Port) + "\",location=\"" +
                  EscapeLabelValue(labels.Location) + "\",device=\"" +
                  EscapeLabelValue(labels.Device) + "\",company=\"" +
                  EscapeLabelValue(labels.Company) + "\"";
    }

    void Describe(const TMetric& metric) {
        text_ += "# HELP ";
        text_ += metric.Name;
        text_ += ' ';
        text_ += metric.Help;
        text_ += "\n# TYPE ";
        text_ += metric.Name;
        text_ += ' ';
        text_ += metric.Type;
        text_ += '\n';
    }

    void Sample(const TMetric& metric, double value, std::string_view extraLabels = {}) {
        Sample(metric, value, labels_, extraLabels);
    }

    // A sample of the program rather than of the decoder: its own labels only.
    void Sample(const TMetric& metric, double value, std::string_view labels,
                std::string_view extraLabels) {
        text_ += metric.Name;
        text_ += '{';
        text_ += labels;
        text_ += extraLabels;
        text_ += "} ";
        text_ += SampleValueText(value);
        text_ += '\n';
    }

    template <typename T> void One(const TMetric& metric, const std::optional<T>& value) {
        Describe(metric);
        if (value) {
            Sample(metric, static_cast<double>(*value));
        }
    }
    void One(const TMetric& metric, double value) { One(metric, std::optional<double>(value)); }

    std::string Take() { return std::move(text_); }

private:
    std::string labels_;
    std::string text_;
};

} // namespace

std::string EscapeLabelValue(std::string_view value) {
    std::string escaped;
    escaped.reserve(value.size());
    for (const char c : value) {
        switch (c) {
        case '\\':
            escaped += "\\\\";
            break;
        case '"':
            escaped += "\\\"";
            break;
        case '\n':
            escaped += "\\n";
            break;
        default:
            escaped += c;
        }
    }
    return escaped;
}

std::string SampleValueText(double value) {
    if (std::isnan(value)) {
        return "NaN";
    }
    if (std::isinf(value)) {
        return value > 0 ? "+Inf" : "-Inf";
    }
    char buffer[64];
    // Whole numbers as integers ("1000000", not "1e+06"), as long as a double
    // holds them exactly.
    if (std::trunc(value) == value && std::fabs(value) < 9007199254740992.0) {
        const auto result =
            std::to_chars(buffer, buffer + sizeof buffer, static_cast<int64_t>(value));
        return std::string(buffer, result.ptr);
    }
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

std::string RenderMetricsText(const TMetricsSnapshot& snapshot) {
    TExposition out(snapshot.Labels);
    out.One(Up, snapshot.PortOpen ? 1.0 : 0.0);
    out.One(Frames, static_cast<double>(snapshot.Frames));
    out.One(Missing, static_cast<double>(snapshot.MissingFrames));
    out.Describe(CheckFailures);
    for (size_t i = 0; i < HealthCheckCount; ++i) {
        const std::string check =
            ",check=\"" + std::string(HealthCheckName(static_cast<EHealthCheck>(i))) + "\"";
        out.Sample(CheckFailures, static_cast<double>(snapshot.CheckFailures[i]), check);
    }
    out.One(Age, snapshot.LastFrameAgeSeconds);
    out.One(Timestamp, snapshot.LastFrameTimestampSeconds);
    out.One(Tfom, snapshot.Tfom);
    out.One(Ctq, snapshot.Ctq);
    out.One(Offset, snapshot.PcMinusIrigSeconds);
    out.One(Jitter, snapshot.PcMinusIrigJitterSeconds);
    out.One(Mad, snapshot.PcMinusIrigMadSeconds);
    out.One(OffsetFrames, static_cast<double>(snapshot.PcMinusIrigFrames));
    out.Describe(SignSeen);
    if (snapshot.OffsetSignSeen) {
        const std::string sign =
            ",sign=\"" + ToUtf8(OffsetSignText(*snapshot.OffsetSignSeen)) + "\"";
        out.Sample(SignSeen, 1.0, sign);
    }
    out.One(Backlog, static_cast<double>(snapshot.LogBacklogLines));
    out.One(Lost, static_cast<double>(snapshot.LogLinesLost));
    if (const auto& audio = snapshot.Audio) {
        out.One(OnTimeOffset, audio->OnTimePcMinusIrigSeconds);
        out.One(AudioLock, static_cast<double>(audio->Lock));
        out.One(AudioLevel, audio->SignalLevel);
        out.One(AudioRatio, audio->ModulationRatio);
        out.One(AudioSnr, audio->SnrDecibels);
        out.One(AudioRateError, audio->SampleRateErrorRatio);
        out.One(AudioLost, static_cast<double>(audio->SamplesLost));
        out.One(AudioOverruns, static_cast<double>(audio->Overruns));
    }
    out.Describe(BuildInfo);
    out.Sample(BuildInfo, 1.0, "version=\"" + EscapeLabelValue(snapshot.Version) + "\"", {});
    return out.Take();
}
