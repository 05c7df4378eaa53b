// The window in this process, which links neither Qt Charts nor Qt Network:
// the trend view brings in Qt Charts the first time it opens, and a Metrics
// Address applied later (as the settings dialog's OK applies it) brings in
// Qt Network; until then neither is mapped.

#include "mainwindow/main_window_driver.h"
#include "service/http_get.h"
#include "support/temp_dir.h"
#include "support/test_files.h"
#include "support/test_frames.h"
#include "support/test_settings.h"

#include <QAction>
#include <future>
#include <gtest/gtest.h>

namespace {

bool Maps(const std::string& library) {
    return ReadFile("/proc/self/maps").find("/" + library) != std::string::npos;
}

TEST(StartWindow, TheTrendAndTheMetricsBringTheirLibrariesWhenFirstUsed) {
    ASSERT_FALSE(Maps("libQt6Charts.so")) << "this suite must not link Qt Charts";
    ASSERT_FALSE(Maps("libQt6Network.so")) << "this suite must not link Qt Network";
    TempDir dir;
    PtyPair pty;
    const std::vector<TestSetting> settings = {{ESetting::ComPort, pty.SlavePath()},
                                               {ESetting::RememberWindowPosition, "0"},
                                               {ESetting::LogRawData, "0"},
                                               {ESetting::LogDecodedData, "0"},
                                               {ESetting::LogHealthData, "0"}};
    WriteTestSettings(dir / "irigmon.ini", settings);
    TestMainWindow window(nullptr, TSettingsStore(dir / "irigmon.ini"));
    ASSERT_TRUE(ShowUntilSettingsApplied(window));
    ASSERT_TRUE(SendFrame(window, pty, WorkedExampleFrame));
    EXPECT_FALSE(Maps("libQt6Charts.so"));
    EXPECT_FALSE(Maps("libQt6Network.so"));

    window.findChild<QAction*>("HealthTrend1")->trigger();
    const QWidget* trend = window.findChild<QWidget*>("TTrendWindow");
    ASSERT_NE(trend, nullptr);
    EXPECT_TRUE(trend->isVisible());
    EXPECT_TRUE(Maps("libQt6Charts.so"));
    EXPECT_FALSE(Maps("libQt6Network.so"));

    const uint16_t port = FreeTcpPort();
    std::vector<TestSetting> withMetrics = settings;
    withMetrics.push_back({ESetting::MetricsAddress, "127.0.0.1:" + std::to_string(port)});
    WriteTestSettings(dir / "irigmon.ini", withMetrics);
    window.LoadSettings();
    EXPECT_TRUE(Maps("libQt6Network.so"));
    // The client waits on its own thread while the window's event loop serves it.
    auto reply = std::async(std::launch::async, [&] { return HttpGet(port, "/metrics"); });
    ASSERT_TRUE(WaitUntil(
        [&] { return reply.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
    EXPECT_EQ(reply.get().Status, 200);
}

} // namespace
