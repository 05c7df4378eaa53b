#pragma once
// One decoder's state in the Prometheus text exposition format (version
// 0.0.4): the irigmon_* metrics, each with # HELP and # TYPE lines and the
// labels that name the decoder. Plain C++: the window and the service both
// serve it.

#include "health/health_settings.h"
#include "health/health_verdict.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

inline constexpr std::string_view MetricsContentType = "text/plain; version=0.0.4; charset=utf-8";

// The decoder's identity, UTF-8; put on every sample.
struct TMetricsLabels {
    std::string Port;
    std::string Location;
    std::string Device;
    std::string Company;

    friend bool operator==(const TMetricsLabels&, const TMetricsLabels&) = default;
};

// The sound card and its signal, with Input=Audio.
struct TAudioMetrics {
    // The last frame's on-time mark, PC - IRIG; none without a frame time.
    std::optional<double> OnTimePcMinusIrigSeconds;
    // The demodulator's lock: 0 no carrier, 1 carrier, 2 elements, 3 frames.
    int Lock = 0;
    // None until the demodulator has measured them.
    std::optional<double> SignalLevel;
    std::optional<double> ModulationRatio;
    std::optional<double> SnrDecibels;
    std::optional<double> SampleRateErrorRatio;
    uint64_t SamplesLost = 0;
    uint64_t Overruns = 0;
};

// What the metrics show at one moment. An empty value leaves its metric
// without a sample (its # HELP and # TYPE lines stay).
struct TMetricsSnapshot {
    TMetricsLabels Labels;
    bool PortOpen = false;
    uint64_t Frames = 0;
    uint64_t MissingFrames = 0;
    // By EHealthCheck.
    std::array<uint64_t, HealthCheckCount> CheckFailures{};
    std::optional<double> LastFrameAgeSeconds;
    // The real time the last frame arrived, seconds since 1970; none before
    // the first frame.
    std::optional<double> LastFrameTimestampSeconds;
    std::optional<int32_t> Tfom;
    std::optional<int32_t> Ctq;
    std::optional<double> PcMinusIrigSeconds;
    std::optional<double> PcMinusIrigJitterSeconds;
    std::optional<double> PcMinusIrigMadSeconds;
    // The trusted figures the PC - IRIG mean, jitter and MAD rest on.
    uint64_t PcMinusIrigFrames = 0;
    // The offset sign under which the last frame's time agrees with the PC's clock.
    std::optional<EOffsetSign> OffsetSignSeen;
    uint64_t LogBacklogLines = 0;
    uint64_t LogLinesLost = 0;
    // With Input=Audio only: its metrics are left out with a serial input.
    std::optional<TAudioMetrics> Audio;
    // The program's version, for irigmon_build_info.
    std::string Version;
};

// A label value as the format writes it between its quotes: backslash,
// double quote and line feed escaped as \\, \" and \n.
std::string EscapeLabelValue(std::string_view value);

// A sample value: integers without a decimal point, other numbers in their
// shortest exact form, NaN, +Inf and -Inf as the format spells them.
std::string SampleValueText(double value);

// The whole exposition, ending with a line feed.
std::string RenderMetricsText(const TMetricsSnapshot& snapshot);
