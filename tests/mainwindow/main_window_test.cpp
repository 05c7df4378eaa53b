#include "app/main_window.h"
#include "gui/handler_boundary.h"
#include "settings/ini_functions.h"
#include "support/qt_wait.h"
#include "support/temp_dir.h"
#include "support/test_files.h"
#include "support/test_frames.h"
#include "support/test_settings.h"

#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

// Counts how often the settings get applied.
class CountingMainWindow : public TfrmMain {
public:
    using TfrmMain::TfrmMain;
    void LoadSettings() override {
        ++loadSettingsCalls;
        TfrmMain::LoadSettings();
    }
    int loadSettingsCalls = 0;
};

class MainWindowTest : public ::testing::Test {
protected:
    void WriteSettings(const std::vector<TestSetting>& settings) {
        WriteTestSettings(dir / "irigmon.ini", settings);
    }
    std::string Settings() const { return ReadFile(dir / "irigmon.ini"); }

    // Shows the window the way the program starts it and waits for the
    // settings to be applied (or the activation handler to end early).
    void ShowAndActivate(TfrmMain& window) {
        window.show();
        window.activateWindow();
        ASSERT_TRUE(WaitUntil([&] { return window.SettingsApplied(); }));
        QCoreApplication::processEvents();
    }

    static QString Text(TfrmMain& window, const char* name) {
        return window.findChild<QLabel*>(name)->text();
    }

    TempDir dir;
    TSettingsStore store{dir / "irigmon.ini"};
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
    CountingMainWindow window(nullptr, store, clock);
    EXPECT_FALSE(window.Session().Runtime().LogRawData) << "nothing applied before activation";
    ShowAndActivate(window);
    EXPECT_EQ(window.loadSettingsCalls, 1);
    EXPECT_TRUE(window.Session().Runtime().LogRawData);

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
        TfrmMain window(nullptr, store, clock);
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
        TfrmMain window(nullptr, store, clock);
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
    TfrmMain window(nullptr, store, clock);
    ShowAndActivate(window);
    ASSERT_TRUE(WaitUntil([&] { return !answerer.texts.isEmpty(); }));
    EXPECT_EQ(answerer.texts, QStringList{"'abc' is not a valid integer value."});
    EXPECT_EQ(answerer.titles.front(), ApplicationTitle());
    EXPECT_FALSE(window.Session().Runtime().LogRawData);
    EXPECT_TRUE(window.Session().RawLogFileName().empty());
    EXPECT_EQ(window.ComPort().Port(), u"COM8");
}

TEST_F(MainWindowTest, WorkedExampleFrameFillsTheLabels) {
    WriteSettings({{ESetting::GoOnlineAtStartup, "0"},
                   {ESetting::LogRawData, "0"},
                   {ESetting::LogDecodedData, "0"},
                   {ESetting::LogHealthData, "0"}});
    TfrmMain window(nullptr, store, clock);
    ShowAndActivate(window);
    window.Session().ReceiveBytes("\n" + WorkedExampleFrame + "\r\nM\r");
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
    WriteSettings({{ESetting::GoOnlineAtStartup, "0"}, {ESetting::LogStartMinute, "58"}});
    TfrmMain window(nullptr, store, clock);
    ShowAndActivate(window);
    EXPECT_EQ(window.Session().RawLogFileName(), u"240305,1457,0,Richmond,Vantor,ACME.txt");
    now = {2024, 3, 5, 14, 58, 0, 0};
    ASSERT_TRUE(WaitUntil(
        [&] {
            return window.Session().RawLogFileName() == u"240305,1458,0,Richmond,Vantor,ACME.txt";
        },
        3000));
}

} // namespace
