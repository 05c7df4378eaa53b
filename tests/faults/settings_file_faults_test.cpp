#include "running_monitor.h"

#include <QScreen>

namespace {

class SettingsFileFaults : public RunningMonitor,
                           public ::testing::WithParamInterface<const char*> {};

// Each kind of damaged or unusual settings file, with the keys the monitor
// needs somewhere in it (or none, for garbage).
std::string SettingsFile(const std::string& kind, const std::string& keys) {
    if (kind == "binary garbage") {
        std::string garbage;
        for (int i = 0; i < 4096; ++i) {
            garbage += static_cast<char>((i * 131 + 7) % 256);
        }
        return garbage;
    }
    if (kind == "10 MB") {
        std::string big = "[General]\r\n" + keys;
        const std::string filler = "; a long comment line that fills the settings file up\r\n";
        while (big.size() < 10 * 1024 * 1024) {
            big += filler;
        }
        return big;
    }
    if (kind == "no final line end") {
        return "[General]\r\n" + keys.substr(0, keys.size() - 2);
    }
    if (kind == "LF") {
        std::string lf = "[General]\n" + keys;
        std::erase(lf, '\r');
        return lf;
    }
    if (kind == "UTF-8 byte order mark") {
        return "\xEF\xBB\xBF[General]\r\n" + keys;
    }
    return "[General]\r\n" + keys; // CR LF
}

TEST_P(SettingsFileFaults, MonitorStartsAndRuns) {
    const std::string kind = GetParam();
    const std::string keys = "Com port=" + link.string() + "\r\nData Directory=" + logs.string() +
                             "/\r\nRemember Window Position=0\r\n";
    std::ofstream(dir / "irigmon.ini", std::ios::binary) << SettingsFile(kind, keys);
    StartSimulator(3, FirstFrameUtc, false);
    StartWindow();

    if (kind == "binary garbage") {
        // Nothing readable: the defaults apply and COM1 cannot be opened here.
        ASSERT_TRUE(WaitUntil([&] { return !answerer.texts.isEmpty(); }));
        EXPECT_EQ(answerer.texts, QStringList{"Can not open port!"});
        EXPECT_EQ(StatusText(*window, "lblConnection"), "COM1 closed");
    } else {
        // The records show the port was opened; the simulator may be gone by
        // the time a slow start (a large file, a sanitizer build) is over.
        ASSERT_TRUE(WaitForRecords(3)) << Notice().toStdString();
        ExpectNoLineLost(3);
        EXPECT_TRUE(answerer.texts.isEmpty());
    }
    ExpectAliveAndIdle();
    window->close();
    EXPECT_TRUE(answerer.texts.size() <= 1) << "closing showed an error";
}

INSTANTIATE_TEST_SUITE_P(Kinds, SettingsFileFaults,
                         ::testing::Values("binary garbage", "10 MB", "no final line end", "LF",
                                           "CR LF", "UTF-8 byte order mark"),
                         [](const auto& info) {
                             std::string name = info.param;
                             std::erase_if(name, [](char c) { return !std::isalnum(c); });
                             return name;
                         });

} // namespace

namespace {

using StoredValueFaults = RunningMonitor;

TEST_F(StoredValueFaults, ExtremeWindowGeometryStaysOnTheScreen) {
    const struct {
        const char* top;
        const char* left;
        const char* width;
        const char* height;
    } cases[] = {
        {"2147483647", "-2147483648", "2147483647", "-2147483648"},
        {"-2147483648", "2147483647", "-2147483648", "2147483647"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.width) + " x " + c.height);
        WriteTestSettings(dir / "irigmon.ini", {{ESetting::GoOnlineAtStartup, "0"},
                                                {ESetting::RememberWindowPosition, "1"},
                                                {ESetting::WindowTop, c.top},
                                                {ESetting::WindowLeft, c.left},
                                                {ESetting::WindowWidth, c.width},
                                                {ESetting::WindowHeight, c.height}});
        StartWindow();
        ExpectAliveAndIdle();
        const QRect area = window->screen()->availableGeometry();
        EXPECT_LE(window->frameGeometry().width(), area.width() + 64);
        EXPECT_LE(window->frameGeometry().height(), area.height() + 64);
        window.reset();
    }
}

TEST_F(StoredValueFaults, PortNameWithANulIsRefusedLikeAnyBadName) {
    // A stale lock file for the name as it would be cut at the NUL.
    const std::filesystem::path lock = "/var/lock/LCK..irigsim-tty";
    std::ofstream lockFile(lock);
    lockFile << "     99999\n";
    const bool lockMade = lockFile.good();
    lockFile.close();
    std::ofstream(dir / "irigmon.ini", std::ios::binary)
        << "[General]\r\nCom port=" << link.string() << std::string(1, '\0') << "x\r\n"
        << "Data Directory=" << logs.string() << "/\r\nRemember Window Position=0\r\n";
    StartSimulator(3, FirstFrameUtc, false);
    StartWindow();
    ASSERT_TRUE(WaitUntil([&] { return !answerer.texts.isEmpty(); }));
    EXPECT_EQ(answerer.texts, QStringList{"Can not open port!"});
    EXPECT_FALSE(window->PortConnected());
    ExpectAliveAndIdle();
    if (lockMade) {
        std::filesystem::remove(lock);
    }
}

} // namespace
