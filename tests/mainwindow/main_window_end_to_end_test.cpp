// The program as a user runs it: the simulator on a pseudo-terminal, the main
// window connected to it at start-up, labels and both logs checked.

#include "app/main_window.h"
#include "settings/ini_functions.h"
#include "support/expected_record.h"
#include "support/qt_wait.h"
#include "support/simulator_on_pty.h"
#include "support/temp_dir.h"
#include "support/test_files.h"
#include "support/test_settings.h"
#include "tools/irigsim/utc_time.h"

#include <QLabel>
#include <gtest/gtest.h>

namespace {

TEST(MainWindowEndToEnd, SimulatorFramesReachLabelsAndLogs) {
    constexpr int frames = 30;
    const std::string start = "2024-12-31T23:59:50Z";
    TempDir dir;
    const auto link = dir / "irigsim-tty";
    const auto logs = dir / "logs";
    std::filesystem::create_directory(logs);

    SimulatorOnPty irigsim(link, {"--frames", std::to_string(frames), "--fast", "--start", start,
                                  "--garbage", "--empty-packet"});

    const TSettingsStore store(dir / "irigmon.ini");
    WriteTestSettings(store.Path(), {{ESetting::ComPort, link.string()},
                                     {ESetting::DataDirectory, logs.string() + "/"},
                                     {ESetting::RememberWindowPosition, "0"}});
    const TLogClock clock = [](bool) {
        return TLogTime{2024, 12, 31, 23, 59, 50, 0};
    };
    TfrmMain window(nullptr, store, clock);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(WaitUntil([&] { return window.PortConnected(); }));

    const auto csv = logs / "241231,2359,0,Richmond,Vantor,ACME.csv";
    const auto raw = logs / "241231,2359,0,Richmond,Vantor,ACME.txt";
    const auto csvLines = [&] {
        const std::string text = ReadFile(csv);
        return std::count(text.begin(), text.end(), '\n');
    };
    ASSERT_TRUE(WaitUntil([&] { return csvLines() == frames + 1; }, 30000)) << ReadFile(csv);
    ASSERT_TRUE(WaitUntil([&] { return irigsim.Finished(); }, 10000));
    QCoreApplication::processEvents();

    const int64_t first = *ParseUtcTimestamp(start);
    std::string expected =
        "Year,Day,Time,LSP,LS,DSP,DST,TZS,TZOffset,TZ30M,TFOM,Parity,CTQ,SBS\r\n";
    for (int i = 0; i < frames; ++i) {
        expected += ExpectedCsvRecord(first + i) + "\r\n";
    }
    EXPECT_EQ(ReadFile(csv), expected);
    EXPECT_EQ(window.findChild<QLabel*>("lblYear")->text(), "25");
    EXPECT_EQ(window.findChild<QLabel*>("lblDay")->text(), "001");
    EXPECT_EQ(window.findChild<QLabel*>("lblTime")->text(), "00:00:19");
    EXPECT_EQ(window.findChild<QLabel*>("lblSBS")->text(), "19");

    // Every packet is a raw line: the frames' packets, boundaries and empty packets.
    const std::string rawText = ReadFile(raw);
    EXPECT_EQ(std::count(rawText.begin(), rawText.end(), 'M'), frames * 11);
    EXPECT_NE(rawText.find("\r\n\r\n"), std::string::npos) << "an empty packet is an empty line";
    EXPECT_EQ(rawText.find('\xB0'), std::string::npos)
        << "garbage before the first packet is dropped";
}

} // namespace
