// The main window's commands and packet handling on a real pseudo-terminal.

#include "app/main_window.h"
#include "settings/ini_functions.h"
#include "support/pty_pair.h"
#include "support/qt_wait.h"
#include "support/temp_dir.h"
#include "support/test_files.h"

#include <QLabel>
#include <QPushButton>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace {

class MainWindowPortTest : public ::testing::Test {
protected:
    void SetUp() override { std::filesystem::create_directory(logs); }

    void WriteSettings(const std::string& port, bool online) {
        std::ofstream(dir / "irigmon.ini", std::ios::binary)
            << "[General]\r\nCom port=" << port << "\r\nData Directory=" << logs.string()
            << "/\r\nGo Online at Startup=" << online << "\r\nRemember Window Position=0\r\n"
            << "[Health]\r\nLog Health Data=0\r\n";
    }

    void ShowAndActivate(TfrmMain& window) {
        window.show();
        window.activateWindow();
        ASSERT_TRUE(WaitUntil([&] { return window.SettingsApplied(); }));
        QCoreApplication::processEvents();
    }

    static QString Caption(TfrmMain& window) {
        return window.findChild<QPushButton*>("btnStart")->text();
    }
    static void Press(TfrmMain& window) { window.findChild<QPushButton*>("btnStart")->click(); }

    std::filesystem::path Log(const std::string& ext) const {
        return logs / ("240305,1457,0,Richmond,Vantor,ACME" + ext);
    }

    TempDir dir;
    TSettingsStore store{dir / "irigmon.ini"};
    std::filesystem::path logs = dir / "logs";
    PtyPair pty;
    TLogClock clock = [](bool) {
        return TLogTime{2024, 3, 5, 14, 57, 0, 0};
    };
};

TEST_F(MainWindowPortTest, StartStopWithAPortThatOpens) {
    WriteSettings(pty.SlavePath(), false);
    TfrmMain window(nullptr, store, clock);
    ShowAndActivate(window);
    EXPECT_FALSE(window.PortConnected());
    Press(window);
    EXPECT_EQ(Caption(window), "Stop");
    EXPECT_TRUE(window.PortConnected());
    Press(window);
    EXPECT_EQ(Caption(window), "Start");
    EXPECT_FALSE(window.PortConnected());
}

TEST_F(MainWindowPortTest, StartStopWithAPortAlreadyOpen) {
    WriteSettings(pty.SlavePath(), true);
    ModalBoxAnswerer answerer;
    TfrmMain window(nullptr, store, clock);
    ShowAndActivate(window);
    EXPECT_TRUE(window.PortConnected()) << "online at start-up";
    EXPECT_EQ(Caption(window), "Start");
    Press(window);
    EXPECT_EQ(Caption(window), "Stop");
    EXPECT_TRUE(window.PortConnected());
    Press(window);
    EXPECT_EQ(Caption(window), "Start");
    EXPECT_FALSE(window.PortConnected());
    EXPECT_TRUE(answerer.texts.isEmpty());
}

TEST_F(MainWindowPortTest, StartStopWithAPortThatCannotOpen) {
    WriteSettings((dir / "no-such-tty").string(), false);
    ModalBoxAnswerer answerer;
    TfrmMain window(nullptr, store, clock);
    ShowAndActivate(window);
    Press(window);
    EXPECT_EQ(answerer.texts, QStringList{"Can not open port!"});
    EXPECT_EQ(Caption(window), "Stop");
    Press(window);
    EXPECT_EQ(Caption(window), "Start");
    EXPECT_EQ(answerer.texts.size(), 1);
}

TEST_F(MainWindowPortTest, PacketsFromTheLineAreShownAndLogged) {
    WriteSettings(pty.SlavePath(), true);
    TfrmMain window(nullptr, store, clock);
    ShowAndActivate(window);
    ASSERT_TRUE(window.PortConnected());
    pty.Write("\n0110\r\n0101M\r\n" + WorkedExampleFrame.substr(9) + "\r\nM\r");
    ASSERT_TRUE(
        WaitUntil([&] { return window.findChild<QLabel*>("lblTime")->text() == "12:34:56"; }));
    EXPECT_EQ(window.findChild<QLabel*>("lblSBS")->text(), "45296");
    EXPECT_EQ(ReadFile(Log(".csv")),
              "Year,Day,Time,LSP,LS,DSP,DST,TZS,TZOffset,TZ30M,TFOM,Parity,CTQ,SBS\r\n"
              "18,028,12:34:56,0,0,0,1,1,5,0,0,1,0,45296\r\n");
    EXPECT_EQ(ReadFile(Log(".txt")),
              "0110\r\n0101M\r\n" + WorkedExampleFrame.substr(9) + "\r\nM\r\n");
}

TEST_F(MainWindowPortTest, LogFolderRemovedAndRecreatedDuringReception) {
    WriteSettings(pty.SlavePath(), true);
    ModalBoxAnswerer answerer;
    TfrmMain window(nullptr, store, clock);
    ShowAndActivate(window);
    auto* notice = window.findChild<QLabel*>("lblNotice");
    auto* time = window.findChild<QLabel*>("lblTime");

    std::filesystem::remove_all(logs);
    for (int i = 0; i < 5; ++i) {
        pty.Write("\n" + WorkedExampleFrame + "\r\nM\r");
    }
    ASSERT_TRUE(WaitUntil([&] { return notice->text().contains("15 lines waiting"); }))
        << notice->text().toStdString();
    EXPECT_EQ(time->text(), "12:34:56") << "decoding goes on";
    EXPECT_TRUE(answerer.texts.isEmpty()) << "no box per packet";

    std::filesystem::create_directory(logs);
    ASSERT_TRUE(WaitUntil([&] { return notice->text().isEmpty(); }, 3000))
        << "the timer writes what waited";
    pty.Write("\nA\r");
    ASSERT_TRUE(WaitUntil([&] { return ReadFile(Log(".txt")).ends_with("A\r\n"); }));
    std::string expectedRaw;
    for (int i = 0; i < 5; ++i) {
        expectedRaw += WorkedExampleFrame + "\r\nM\r\n";
    }
    EXPECT_EQ(ReadFile(Log(".txt")), expectedRaw + "A\r\n");
    const std::string csv = ReadFile(Log(".csv"));
    EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 6) << "header and five records";
}

TEST_F(MainWindowPortTest, UnpluggedDeviceIsReportedOnce) {
    WriteSettings(pty.SlavePath(), true);
    ModalBoxAnswerer answerer;
    TfrmMain window(nullptr, store, clock);
    ShowAndActivate(window);
    ASSERT_TRUE(window.PortConnected());
    pty.CloseMaster();
    ASSERT_TRUE(WaitUntil([&] { return !window.PortConnected(); }));
    EXPECT_TRUE(window.findChild<QLabel*>("lblNotice")->text().contains("was closed"));
    EXPECT_TRUE(answerer.texts.isEmpty());
}

} // namespace
