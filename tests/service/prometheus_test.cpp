// irigmond's metrics through a real Prometheus: scraped every second, queried
// through Prometheus's HTTP API, with the alert rules that the package ships.
// Skipped when Prometheus is not installed, except under CI (CI set), where it
// must run.

#include "http_get.h"
#include "irigmond_fixture.h"
#include "support/simulator_on_pty.h"

#include <csignal>
#include <cstdlib>
#include <iostream>
#include <optional>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const char* const PrometheusProgram = "/usr/bin/prometheus";

// The first sample value of an instant query's answer, when there is one.
std::optional<double> Query(uint16_t prometheus, const std::string& expression) {
    const THttpReply reply =
        HttpGet(prometheus, "/api/v1/query?query=" + UrlEncoded(expression), 5000);
    const size_t value = reply.Body.find("\"value\":[");
    if (reply.Status != 200 || value == std::string::npos) {
        return std::nullopt;
    }
    const size_t quote = reply.Body.find('"', reply.Body.find(',', value) + 1);
    return std::stod(reply.Body.substr(quote + 1));
}

// The alerts Prometheus has, each as its JSON object's text.
std::vector<std::string> Alerts(uint16_t prometheus) {
    const std::string body = HttpGet(prometheus, "/api/v1/alerts", 5000).Body;
    std::vector<std::string> alerts;
    const std::string mark = "{\"labels\":";
    for (size_t at = body.find(mark); at != std::string::npos;) {
        const size_t next = body.find(mark, at + 1);
        alerts.push_back(body.substr(at, next == std::string::npos ? next : next - at));
        at = next;
    }
    return alerts;
}

class PrometheusScrape : public IrigmondTest {
protected:
    void StartPrometheus() {
        const fs::path rules =
            fs::path(IRIGMON_SOURCE_DIR) / "packaging/prometheus/irigmon.rules.yml";
        WriteFile(dir / "prometheus.yml", "global:\n"
                                          "  scrape_interval: 1s\n"
                                          "  evaluation_interval: 1s\n"
                                          "rule_files:\n"
                                          "  - " +
                                              rules.string() +
                                              "\n"
                                              "scrape_configs:\n"
                                              "  - job_name: irigmond\n"
                                              "    static_configs:\n"
                                              "      - targets: ['127.0.0.1:" +
                                              std::to_string(metricsPort) + "']\n");
        prometheus = std::make_unique<TRunningProgram>(
            std::vector<std::string>{
                PrometheusProgram, "--config.file=" + (dir / "prometheus.yml").string(),
                "--storage.tsdb.path=" + (dir / "tsdb").string(),
                "--web.listen-address=127.0.0.1:" + std::to_string(prometheusPort),
                "--log.level=warn"},
            dir.path());
    }

    // Waits until the expression's value passes the test.
    bool WaitForValue(const std::string& expression, const std::function<bool(double)>& test,
                      std::chrono::milliseconds limit = 30s) {
        return WaitUntil(
            [&] {
                const auto value = Query(prometheusPort, expression);
                return value && test(*value);
            },
            limit);
    }

    std::string Diagnosis() const {
        return "\nirigmond:\n" + (irigmond ? irigmond->Err() : "") + "\nprometheus:\n" +
               (prometheus ? prometheus->Err() : "");
    }

    uint16_t metricsPort = FreeTcpPort();
    uint16_t prometheusPort = FreeTcpPort();
    std::unique_ptr<TRunningProgram> irigmond;
    std::unique_ptr<TRunningProgram> prometheus;
};

TEST_F(PrometheusScrape, FramesQualityMissingFramesAndTheNoFrameAlert) {
    if (!fs::exists(PrometheusProgram)) {
        if (std::getenv("CI")) {
            FAIL() << PrometheusProgram << " is missing: install the Debian package prometheus";
        }
        GTEST_SKIP() << PrometheusProgram
                     << " is not installed (Debian package prometheus); the metrics are not "
                        "tested against Prometheus";
    }
    WriteSettings({{ESetting::Location, "Sub A"},
                   {ESetting::DeviceName, "GPS1"},
                   {ESetting::Company, "Grid"}});
    auto sim = std::make_unique<SimulatorOnPty>(Link(), std::vector<std::string>{"--quality", "6"});
    irigmond = Start({"--metrics", "127.0.0.1:" + std::to_string(metricsPort)});
    ASSERT_TRUE(irigmond->WaitForErr("frames arrive")) << Diagnosis();
    StartPrometheus();

    // Scraped, with the labels of the settings.
    const std::string series =
        "{port=\"" + Link().string() + "\",location=\"Sub A\",device=\"GPS1\",company=\"Grid\"}";
    ASSERT_TRUE(WaitForValue("up{job=\"irigmond\"}", [](double up) { return up == 1; }))
        << Diagnosis();
    ASSERT_TRUE(WaitForValue("irigmon_up" + series, [](double up) { return up == 1; }))
        << Diagnosis();

    // Frames rise; the quality is the simulator's.
    const auto frames = Query(prometheusPort, "irigmon_frames_total");
    ASSERT_TRUE(frames) << Diagnosis();
    EXPECT_TRUE(WaitForValue("irigmon_frames_total", [&](double now) {
        return now >= *frames + 2;
    })) << Diagnosis();
    EXPECT_EQ(Query(prometheusPort, "irigmon_tfom" + series), 6.0);
    EXPECT_EQ(Query(prometheusPort, "irigmon_missing_frames_total"), 0.0);
    // TFOM 6 must hold a minute before its alert fires; frames come, so no
    // no-frame alert.
    EXPECT_TRUE(WaitUntil([&] { return !Alerts(prometheusPort).empty(); }, 10s)) << Diagnosis();
    const std::vector<std::string> alerts = Alerts(prometheusPort);
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_NE(alerts[0].find("\"alertname\":\"IrigTimeQualityPoor\""), std::string::npos)
        << alerts[0];
    EXPECT_NE(alerts[0].find("\"state\":\"pending\""), std::string::npos) << alerts[0];

    // A device that skips every second frame: irigmond reopens the port and
    // counts the frames that did not come.
    sim.reset();
    sim = std::make_unique<SimulatorOnPty>(
        Link(), std::vector<std::string>{"--quality", "6", "--skip", "2"});
    EXPECT_TRUE(WaitForValue("irigmon_missing_frames_total", [](double n) { return n >= 2; }))
        << Diagnosis();

    // The line falls silent (the device stops, its port stays open): the
    // no-frame alert fires once the last frame is 10 s old.
    sim->Signal(SIGSTOP);
    const auto stopped = std::chrono::steady_clock::now();
    const bool fired = WaitUntil(
        [&] {
            for (const std::string& alert : Alerts(prometheusPort)) {
                if (alert.find("\"alertname\":\"IrigNoFrames\"") != std::string::npos &&
                    alert.find("\"state\":\"firing\"") != std::string::npos) {
                    return true;
                }
            }
            return false;
        },
        45s);
    const auto after = std::chrono::duration_cast<std::chrono::seconds>(
        std::chrono::steady_clock::now() - stopped);
    sim->Signal(SIGCONT);
    ASSERT_TRUE(fired) << Diagnosis();
    // Frames came every 2 s at most before the stop: the last one may be 2 s older.
    EXPECT_GE(after, 7s) << "not before the last frame is 10 s old";
    EXPECT_LE(after, 30s);
    std::string alert;
    for (const std::string& each : Alerts(prometheusPort)) {
        if (each.find("\"alertname\":\"IrigNoFrames\"") != std::string::npos) {
            alert = each;
        }
    }
    std::cout << "IrigNoFrames fired " << after.count() << " s after the line fell silent\n";
    for (const char* label : {"\"severity\":\"critical\"", "\"device\":\"GPS1\"",
                              "\"location\":\"Sub A\"", "\"company\":\"Grid\""}) {
        EXPECT_NE(alert.find(label), std::string::npos) << label << " in " << alert;
    }
    EXPECT_EQ(Query(prometheusPort, "irigmon_up" + series), 1.0) << "the port stayed open";

    irigmond->Signal(SIGTERM);
    EXPECT_EQ(irigmond->Wait(), 0) << Diagnosis();
}

} // namespace
