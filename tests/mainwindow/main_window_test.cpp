#include "gui/handler_boundary.h"
#include "mainwindow/main_window_driver.h"
#include "settings/ini_functions.h"
#include "support/temp_dir.h"
#include "support/test_files.h"
#include "support/test_frames.h"
#include "support/test_settings.h"

#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

class MainWindowTest : public ::testing::Test {
protected:
    void WriteSettings(const std::vector<TestSetting>& settings) {
        WriteTestSettings(dir / "irigmon.ini", settings);
    }
    std::string Settings() const { return ReadFile(dir / "irigmon.ini"); }

    // Shows the window the way the program starts it and waits for the
    // settings to be applied.
    void ShowAndActivate(TestMainWindow& window) { ASSERT_TRUE(ShowUntilSettingsApplied(window)); }

    static QString Text(TfrmMain& window, const char* name) {
        return window.findChild<QLabel*>(name)->text();
    }

    TempDir dir;
    TSettingsStore store{dir / "irigmon.ini"};
    PtyPair pty;
    TLogTime now{2024, 3, 5, 14, 57, 0, 0};
    TLogClock clock = [this](bool) {
        return now;
    };
};

TEST_F(MainWindowTest, LaidOutAsDesigned) {
    TfrmMain window(nullptr, store, clock);
    window.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(window.windowTitle(), "Vantor");
    EXPECT_EQ(window.centralWidget()->size(), QSize(588, 309));
    const struct {
        const char* name;
        QString text;
        QRect geometry;
    } values[] = {
        {"lblYear", "Year", {8, 40, 41, 22}},   {"lblDay", "Day", {55, 40, 41, 22}},
        {"lblTime", "Time", {102, 40, 84, 22}}, {"lblTZOffset", "TZOff", {317, 40, 41, 22}},
        {"lblTFOM", "TFOM", {389, 40, 41, 22}}, {"lblSBS", "SBS", {504, 40, 73, 22}},
    };
    for (const auto& v : values) {
        auto* label = window.findChild<QLabel*>(v.name);
        ASSERT_NE(label, nullptr) << v.name;
        EXPECT_EQ(label->text(), v.text);
        EXPECT_EQ(label->geometry(), v.geometry) << v.name;
        EXPECT_EQ(label->textFormat(), Qt::PlainText);
        EXPECT_EQ(label->font().pointSize(), 14);
    }
    auto* start = window.findChild<QPushButton*>("btnStart");
    EXPECT_EQ(start->text(), "Start");
    EXPECT_EQ(start->geometry(), QRect(8, 246, 91, 25));
    EXPECT_EQ(window.findChild<QLabel*>("Label9")->text(), "TZ Offset");
}

TEST_F(MainWindowTest, FirstActivationAppliesTheSettingsOnce) {
    WriteSettings({{ESetting::GoOnlineAtStartup, "0"}, {ESetting::RememberWindowPosition, "0"}});
    TestMainWindow window(nullptr, store, clock);
    // The port the settings name (the default, COM1) in place of the one the
    // window starts with.
    EXPECT_EQ(StatusText(window, "lblConnection"), "COM8 closed")
        << "nothing applied before activation";
    ShowAndActivate(window);
    EXPECT_EQ(window.loadSettingsCalls, 1);
    EXPECT_EQ(StatusText(window, "lblConnection"), "COM1 closed");

    // Back from a modal box: no second run.
    {
        ModalBoxAnswerer answerer;
        ShowWarningBox(&window, "x");
    }
    window.activateWindow();
    QCoreApplication::processEvents();
    EXPECT_EQ(window.loadSettingsCalls, 1);
}

TEST_F(MainWindowTest, RememberWindowPositionRules) {
    WriteSettings({{ESetting::GoOnlineAtStartup, "0"},
                   {ESetting::WindowTop, "50"},
                   {ESetting::WindowLeft, "60"},
                   {ESetting::WindowWidth, "700"},
                   {ESetting::WindowHeight, "450"}});
    {
        TestMainWindow window(nullptr, store, clock);
        ShowAndActivate(window);
        EXPECT_EQ(window.frameGeometry(), QRect(60, 50, 700, 450));
        window.move(70, 80);
        QCoreApplication::processEvents();
        window.close();
    }
    EXPECT_NE(Settings().find("Top=80\r\nLeft=70\r\nWidth=700\r\nHeight=450"), std::string::npos)
        << Settings();

    WriteSettings({{ESetting::GoOnlineAtStartup, "0"},
                   {ESetting::RememberWindowPosition, "yes"},
                   {ESetting::WindowTop, "50"},
                   {ESetting::WindowLeft, "60"}});
    const std::string before = Settings();
    {
        TestMainWindow window(nullptr, store, clock);
        const QSize designed = window.size();
        ShowAndActivate(window);
        EXPECT_EQ(window.size(), designed);
        EXPECT_NE(window.frameGeometry().topLeft(), QPoint(60, 50));
        window.close();
    }
    EXPECT_EQ(Settings(), before) << "only exactly 1 stores the geometry";
}

TEST_F(MainWindowTest, BadStoredTopShowsTheErrorAndLeavesTheSettingsUnapplied) {
    WriteSettings({{ESetting::GoOnlineAtStartup, "0"}, {ESetting::WindowTop, "abc"}});
    ModalBoxAnswerer answerer;
    TestMainWindow window(nullptr, store, clock);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(WaitUntil([&] { return !answerer.texts.isEmpty(); }));
    EXPECT_EQ(answerer.texts, QStringList{"'abc' is not a valid integer value."});
    EXPECT_EQ(answerer.titles.front(), ApplicationTitle());
    EXPECT_EQ(window.loadSettingsCalls, 0);
    EXPECT_EQ(StatusText(window, "lblConnection"), "COM8 closed") << "the port stays as it was";
}

TEST_F(MainWindowTest, WorkedExampleFrameFillsTheLabels) {
    WriteSettings({{ESetting::ComPort, pty.SlavePath()},
                   {ESetting::RememberWindowPosition, "0"},
                   {ESetting::LogRawData, "0"},
                   {ESetting::LogDecodedData, "0"},
                   {ESetting::LogHealthData, "0"}});
    TestMainWindow window(nullptr, store, clock);
    ShowAndActivate(window);
    ASSERT_TRUE(window.PortConnected());
    ASSERT_TRUE(SendFrame(window, pty, WorkedExampleFrame));
    const std::pair<const char*, const char*> expected[] = {
        {"lblYear", "18"},    {"lblTime", "12:34:56"}, {"lblDay", "028"}, {"lblLSP", "0"},
        {"lblLS", "0"},       {"lblDSP", "0"},         {"lblDST", "1"},   {"lblTZS", "1"},
        {"lblTZOffset", "5"}, {"lblTZ30M", "0"},       {"lblTFOM", "0"},  {"lblParity", "1"},
        {"lblCTQ", "0"},      {"lblSBS", "45296"},
    };
    for (const auto& [name, text] : expected) {
        EXPECT_EQ(Text(window, name), text) << name;
    }
}

TEST_F(MainWindowTest, TimerRotatesTheLogNamesAtTheStartMinute) {
    const std::filesystem::path logs = dir / "logs";
    std::filesystem::create_directory(logs);
    WriteSettings({{ESetting::ComPort, pty.SlavePath()},
                   {ESetting::RememberWindowPosition, "0"},
                   {ESetting::DataDirectory, logs.string() + "/"},
                   {ESetting::LogStartMinute, "58"}});
    TestMainWindow window(nullptr, store, clock);
    ShowAndActivate(window);
    // The device sends a packet every 100 ms; the raw log shows the name in use.
    QTimer device;
    QObject::connect(&device, &QTimer::timeout, [&] { pty.Write("\nA\r"); });
    device.start(100);
    const auto raw = [&](const char* time) {
        return logs / ("240305," + std::string(time) + ",0,Richmond,Vantor,ACME.txt");
    };
    ASSERT_TRUE(WaitUntil([&] { return std::filesystem::exists(raw("1457")); }));
    now = {2024, 3, 5, 14, 58, 0, 0};
    ASSERT_TRUE(WaitUntil([&] { return std::filesystem::exists(raw("1458")); }, 3000));
}

} // namespace
