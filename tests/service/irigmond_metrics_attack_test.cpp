// irigmond near its open-file limit with its metrics endpoint attacked by
// many idle connections: the logs go on, a scrape still answers, and the
// endpoint does not spin.

#include "http_get.h"
#include "irigmond_fixture.h"
#include "support/simulator_on_pty.h"

#include <cmath>
#include <csignal>
#include <ctime>

namespace {

using namespace std::chrono_literals;

using IrigmondMetricsAttack = IrigmondTest;

// The value of the one sample of `name` in an exposition; NaN without one.
double SampleOf(const std::string& text, const std::string& name) {
    const size_t at = text.find("\n" + name + "{");
    if (at == std::string::npos) {
        return std::nan("");
    }
    const size_t value = text.find("} ", at) + 2;
    return std::stod(text.substr(value, text.find('\n', value) - value));
}

TEST_F(IrigmondMetricsAttack, LogsGoOnAndAScrapeAnswersWhileIdleConnectionsPileUp) {
    const uint16_t port = FreeTcpPort();
    WriteSettings();
    SimulatorOnPty sim(Link(), {});
    // The limit the issue was found under: 64 files, fewer than the sockets below.
    TRunningProgram irigmond({"/bin/sh", "-c", "ulimit -n 64 && exec \"$0\" \"$@\"", kIrigmond,
                              "--settings", Settings().string(), "--metrics",
                              "127.0.0.1:" + std::to_string(port)},
                             dir.path());
    ASSERT_TRUE(irigmond.WaitForErr("frames arrive")) << irigmond.Err();
    ASSERT_TRUE(WaitUntil([&] { return !CsvRecords().empty(); }));

    std::vector<std::unique_ptr<THttpConnection>> held;
    for (int i = 0; i < 200; ++i) {
        held.push_back(std::make_unique<THttpConnection>(port));
    }
    const auto cpuBefore = irigmond.CpuTime();
    const auto start = std::chrono::steady_clock::now();
    const size_t records = CsvRecords().size();
    EXPECT_TRUE(WaitUntil([&] { return CsvRecords().size() >= records + 3; }))
        << "the log stopped growing\n"
        << irigmond.Err();
    const auto took = std::chrono::steady_clock::now() - start;
    const auto cpu = irigmond.CpuTime() - cpuBefore;
    EXPECT_LT(cpu, took / 4) << cpu.count() << " ms of processor in "
                             << std::chrono::duration_cast<std::chrono::milliseconds>(took).count()
                             << " ms";

    const THttpReply reply = HttpGet(port, "/metrics");
    EXPECT_EQ(reply.Status, 200) << irigmond.Err();
    EXPECT_NE(reply.Body.find("\nirigmon_build_info{version=\"" IRIGMON_VERSION "\"} 1\n"),
              std::string::npos)
        << reply.Body;
    const double now = static_cast<double>(std::time(nullptr));
    EXPECT_NEAR(SampleOf(reply.Body, "irigmon_last_frame_timestamp_seconds"), now, 10.0)
        << reply.Body;
    EXPECT_EQ(irigmond.Err().find("Too many open files"), std::string::npos) << irigmond.Err();

    held.clear();
    irigmond.Signal(SIGTERM);
    EXPECT_EQ(irigmond.Wait(), 0) << irigmond.Err();
}

} // namespace
