// The Prometheus text exposition: the whole text for one snapshot, label
// values escaped, sample values as the format spells them.

#include "metrics/metrics_text.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace {

TEST(MetricsText, WholeExpositionOfOneSnapshot) {
    TMetricsSnapshot snapshot;
    snapshot.Labels = {"ttyUSB0", "Sub A", "GPS1", "Grid"};
    snapshot.PortOpen = true;
    snapshot.Frames = 3600;
    snapshot.MissingFrames = 2;
    snapshot.CheckFailures = {0, 1, 2, 3, 4, 5};
    snapshot.LastFrameAgeSeconds = 0.25;
    snapshot.LastFrameTimestampSeconds = 1798761599.5;
    snapshot.Tfom = 5;
    snapshot.Ctq = 1;
    snapshot.PcMinusIrigSeconds = -0.0015;
    snapshot.PcMinusIrigJitterSeconds = 0.000125;
    snapshot.PcMinusIrigMadSeconds = 0.000105;
    snapshot.PcMinusIrigFrames = 58;
    snapshot.OffsetSignSeen = EOffsetSign::C37118_2005;
    snapshot.LogBacklogLines = 12;
    snapshot.LogLinesLost = 1000000;
    snapshot.Version = "1.4.0";
    const std::string l = R"(port="ttyUSB0",location="Sub A",device="GPS1",company="Grid")";
    EXPECT_EQ(
        RenderMetricsText(snapshot),
        "# HELP irigmon_up 1 while the serial port (or, with audio input, the sound card) is "
        "open, else 0.\n"
        "# TYPE irigmon_up gauge\n"
        "irigmon_up{" +
            l +
            "} 1\n"
            "# HELP irigmon_frames_total Frames received and checked.\n"
            "# TYPE irigmon_frames_total counter\n"
            "irigmon_frames_total{" +
            l +
            "} 3600\n"
            "# HELP irigmon_missing_frames_total Frames that did not arrive, judged by the "
            "time of the next frame.\n"
            "# TYPE irigmon_missing_frames_total counter\n"
            "irigmon_missing_frames_total{" +
            l +
            "} 2\n"
            "# HELP irigmon_check_failures_total Frames that failed a health check, by check.\n"
            "# TYPE irigmon_check_failures_total counter\n"
            "irigmon_check_failures_total{" +
            l +
            ",check=\"shape\"} 0\n"
            "irigmon_check_failures_total{" +
            l +
            ",check=\"parity\"} 1\n"
            "irigmon_check_failures_total{" +
            l +
            ",check=\"bcd\"} 2\n"
            "irigmon_check_failures_total{" +
            l +
            ",check=\"sbs\"} 3\n"
            "irigmon_check_failures_total{" +
            l +
            ",check=\"jump\"} 4\n"
            "irigmon_check_failures_total{" +
            l +
            ",check=\"announcement\"} 5\n"
            "# HELP irigmon_last_frame_age_seconds Seconds since the last frame arrived "
            "(since start before the first).\n"
            "# TYPE irigmon_last_frame_age_seconds gauge\n"
            "irigmon_last_frame_age_seconds{" +
            l +
            "} 0.25\n"
            "# HELP irigmon_last_frame_timestamp_seconds Real time the last frame arrived, in "
            "seconds since 1970 (no sample before the first).\n"
            "# TYPE irigmon_last_frame_timestamp_seconds gauge\n"
            "irigmon_last_frame_timestamp_seconds{" +
            l +
            "} 1798761599.5\n"
            "# HELP irigmon_tfom Time quality (IEEE 1344 TFOM) of the last frame: 0 locked, "
            "15 fault.\n"
            "# TYPE irigmon_tfom gauge\n"
            "irigmon_tfom{" +
            l +
            "} 5\n"
            "# HELP irigmon_ctq Continuous time quality (C37.118) of the last frame, 0 to 7.\n"
            "# TYPE irigmon_ctq gauge\n"
            "irigmon_ctq{" +
            l +
            "} 1\n"
            "# HELP irigmon_pc_minus_irig_seconds PC clock minus frame time, mean over the "
            "last 60 frames that followed on and whose arrival can be trusted.\n"
            "# TYPE irigmon_pc_minus_irig_seconds gauge\n"
            "irigmon_pc_minus_irig_seconds{" +
            l +
            "} -0.0015\n"
            "# HELP irigmon_pc_minus_irig_jitter_seconds Standard deviation of PC clock minus "
            "frame time over the same frames.\n"
            "# TYPE irigmon_pc_minus_irig_jitter_seconds gauge\n"
            "irigmon_pc_minus_irig_jitter_seconds{" +
            l +
            "} 0.000125\n"
            "# HELP irigmon_pc_minus_irig_mad_seconds Median absolute deviation of PC clock "
            "minus frame time over the same frames.\n"
            "# TYPE irigmon_pc_minus_irig_mad_seconds gauge\n"
            "irigmon_pc_minus_irig_mad_seconds{" +
            l +
            "} 0.000105\n"
            "# HELP irigmon_pc_minus_irig_frames Frames the PC clock minus frame time figures "
            "rest on, up to 60: not the first after the port opened, nor frames that arrived "
            "together or late.\n"
            "# TYPE irigmon_pc_minus_irig_frames gauge\n"
            "irigmon_pc_minus_irig_frames{" +
            l +
            "} 58\n"
            "# HELP irigmon_offset_sign_seen 1 for the offset sign under which the last frame's "
            "time agrees with the PC clock; no sample without an offset in the frame.\n"
            "# TYPE irigmon_offset_sign_seen gauge\n"
            "irigmon_offset_sign_seen{" +
            l +
            ",sign=\"C37.118-2005\"} 1\n"
            "# HELP irigmon_log_backlog_lines Log lines waiting in memory for a log that "
            "cannot be written.\n"
            "# TYPE irigmon_log_backlog_lines gauge\n"
            "irigmon_log_backlog_lines{" +
            l +
            "} 12\n"
            "# HELP irigmon_log_lines_lost_total Log lines dropped because the waiting lines "
            "filled their limit.\n"
            "# TYPE irigmon_log_lines_lost_total counter\n"
            "irigmon_log_lines_lost_total{" +
            l +
            "} 1000000\n"
            "# HELP irigmon_build_info Always 1; the program's version in the version label.\n"
            "# TYPE irigmon_build_info gauge\n"
            "irigmon_build_info{version=\"1.4.0\"} 1\n");
}

// Before the first frame: no quality and no PC - IRIG, but every metric is
// described, and the port is down.
TEST(MetricsText, AudioMetricsOnlyWithAnAudioInput) {
    TMetricsSnapshot snapshot;
    snapshot.Labels = {"hw:1,0", "L", "D", "C"};
    EXPECT_EQ(RenderMetricsText(snapshot).find("irigmon_audio"), std::string::npos);
    TAudioMetrics audio;
    audio.OnTimePcMinusIrigSeconds = -2.3e-05;
    audio.Lock = 3;
    audio.SignalLevel = 0.25;
    audio.SampleRateErrorRatio = 1.25e-05;
    audio.SamplesLost = 7;
    snapshot.Audio = audio;
    const std::string text = RenderMetricsText(snapshot);
    const std::string l = R"({port="hw:1,0",location="L",device="D",company="C"})";
    for (const std::string& sample : std::vector<std::string>{
             "irigmon_on_time_pc_minus_irig_seconds" + l + " -2.3e-05\n",
             "irigmon_audio_lock" + l + " 3\n", "irigmon_audio_signal_level" + l + " 0.25\n",
             "irigmon_audio_sample_rate_error_ratio" + l + " 1.25e-05\n",
             "irigmon_audio_samples_lost_total" + l + " 7\n",
             "irigmon_audio_overruns_total" + l + " 0\n",
             "# TYPE irigmon_audio_samples_lost_total counter\n",
             "# TYPE irigmon_audio_modulation_ratio gauge\n"}) {
        EXPECT_NE(text.find(sample), std::string::npos) << sample;
    }
    EXPECT_EQ(text.find("irigmon_audio_modulation_ratio{"), std::string::npos)
        << "not measured yet: no sample";
}

TEST(MetricsText, ValuesNotKnownYetHaveNoSample) {
    TMetricsSnapshot snapshot;
    snapshot.LastFrameAgeSeconds = 12.5;
    const std::string text = RenderMetricsText(snapshot);
    const std::string l = R"({port="",location="",device="",company=""})";
    EXPECT_NE(text.find("\nirigmon_up" + l + " 0\n"), std::string::npos);
    EXPECT_NE(text.find("\nirigmon_last_frame_age_seconds" + l + " 12.5\n"), std::string::npos);
    for (const char* name :
         {"irigmon_tfom", "irigmon_ctq", "irigmon_pc_minus_irig_seconds",
          "irigmon_pc_minus_irig_jitter_seconds", "irigmon_pc_minus_irig_mad_seconds",
          "irigmon_offset_sign_seen", "irigmon_last_frame_timestamp_seconds"}) {
        SCOPED_TRACE(name);
        EXPECT_NE(text.find(std::string("# TYPE ") + name + " gauge\n"), std::string::npos);
        EXPECT_EQ(text.find(std::string("\n") + name + "{"), std::string::npos);
    }
    EXPECT_NE(text.find("\nirigmon_pc_minus_irig_frames" + l + " 0\n"), std::string::npos);
}

TEST(MetricsText, OffsetSignSeenAsALabel) {
    const struct {
        std::optional<EOffsetSign> seen;
        std::string sample;
    } cases[] = {
        {EOffsetSign::Ieee1344, "\nirigmon_offset_sign_seen{port=\"\",location=\"\",device=\"\","
                                "company=\"\",sign=\"IEEE 1344\"} 1\n"},
        {EOffsetSign::C37118_2005, "\nirigmon_offset_sign_seen{port=\"\",location=\"\",device=\"\","
                                   "company=\"\",sign=\"C37.118-2005\"} 1\n"},
        {std::nullopt, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sample);
        TMetricsSnapshot snapshot;
        snapshot.OffsetSignSeen = c.seen;
        const std::string text = RenderMetricsText(snapshot);
        // One sample at most: the sign that is known, never both.
        const size_t first = text.find("\nirigmon_offset_sign_seen{");
        if (c.sample.empty()) {
            EXPECT_EQ(first, std::string::npos);
        } else {
            EXPECT_EQ(text.find(c.sample), first);
            EXPECT_EQ(text.find("\nirigmon_offset_sign_seen{", first + 1), std::string::npos);
        }
    }
}

TEST(MetricsText, LabelValuesEscaped) {
    const struct {
        std::string value;
        std::string escaped;
    } cases[] = {
        {"plain", "plain"},
        {"Sub \"A\"", "Sub \\\"A\\\""},
        {"C:\\logs", "C:\\\\logs"},
        {"two\nlines", "two\\nlines"},
        {"\\\"\n", "\\\\\\\"\\n"},
        {"tab\tand CR\r stay", "tab\tand CR\r stay"},
        {"Zürich, Ørsted", "Zürich, Ørsted"},
        {"{braces}=,", "{braces}=,"},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(EscapeLabelValue(c.value), c.escaped);
    }
    TMetricsSnapshot snapshot;
    snapshot.Labels = {"/dev/serial/by-id/usb-\"x\"", "North\\Yard", "GPS\n2", "A \"B\" C"};
    EXPECT_NE(RenderMetricsText(snapshot).find(
                  R"(irigmon_up{port="/dev/serial/by-id/usb-\"x\"",location="North\\Yard",)"
                  R"(device="GPS\n2",company="A \"B\" C"} 0)"),
              std::string::npos);
}

TEST(MetricsText, SampleValues) {
    const struct {
        double value;
        std::string text;
    } cases[] = {
        {0, "0"},
        {-0.0, "0"},
        {1, "1"},
        {-7, "-7"},
        {1e6, "1000000"},
        {9007199254740991.0, "9007199254740991"},
        {0.1, "0.1"},
        {-0.000001, "-1e-06"},
        {1.0 / 3, "0.3333333333333333"},
        {1e300, "1e+300"},
        {std::numeric_limits<double>::quiet_NaN(), "NaN"},
        {std::numeric_limits<double>::infinity(), "+Inf"},
        {-std::numeric_limits<double>::infinity(), "-Inf"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(SampleValueText(c.value), c.text);
    }
}

} // namespace
