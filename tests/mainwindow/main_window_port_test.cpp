// The main window's commands and packet handling on a real pseudo-terminal.

#include "mainwindow/main_window_driver.h"
#include "settings/ini_functions.h"
#include "support/temp_dir.h"
#include "support/test_files.h"
#include "support/test_frames.h"
#include "support/test_settings.h"

#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>
#include <optional>

namespace {

class MainWindowPortTest : public ::testing::Test {
protected:
    void SetUp() override { std::filesystem::create_directory(logs); }

    void WriteSettings(const std::string& port, bool online) {
        WriteTestSettings(dir / "irigmon.ini", {{ESetting::ComPort, port},
                                                {ESetting::DataDirectory, logs.string() + "/"},
                                                {ESetting::GoOnlineAtStartup, online ? "1" : "0"},
                                                {ESetting::RememberWindowPosition, "0"},
                                                {ESetting::LogHealthData, "0"}});
    }

    void ShowAndActivate(TestMainWindow& window) { ASSERT_TRUE(ShowUntilSettingsApplied(window)); }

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

TEST_F(MainWindowPortTest, TheCaptionAndTheMenuFollowThePort) {
    // Each row: the port, whether it opens at start-up, and after each press
    // of the button whether the port is open; boxes shown in all. A port
    // that cannot open is tried again until the user stops: Stop is offered.
    const struct {
        const char* what;
        bool usable;
        bool online;
        std::vector<bool> open;
        qsizetype boxes;
    } cases[] = {
        {"a port that opens", true, false, {true, false, true}, 0},
        {"a port open at start-up", true, true, {false, true}, 0},
        {"a port that cannot open", false, false, {false, false}, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WriteSettings(c.usable ? pty.SlavePath() : (dir / "no-such-tty").string(), c.online);
        ModalBoxAnswerer answerer;
        TestMainWindow window(nullptr, store, clock);
        ShowAndActivate(window);
        auto* start = window.findChild<QAction*>("Startmonitoring1");
        auto* stop = window.findChild<QAction*>("Stopmonitoring1");
        bool pressed = false;
        const auto expectState = [&](bool open) {
            EXPECT_EQ(window.PortConnected(), open);
            EXPECT_EQ(Caption(window), open ? "Stop" : "Start");
            EXPECT_EQ(start->isEnabled(), !open);
            EXPECT_EQ(stop->isEnabled(), open || (pressed && !c.usable));
        };
        expectState(c.online);
        for (size_t i = 0; i < c.open.size(); ++i) {
            SCOPED_TRACE(i);
            Press(window);
            pressed = true;
            expectState(c.open[i]);
        }
        EXPECT_EQ(answerer.texts.size(), c.boxes);
        if (c.usable) {
            // The menu's commands move the caption too.
            window.Stopmonitoring1Click();
            start->trigger();
            expectState(true);
            stop->trigger();
            expectState(false);
        } else {
            stop->trigger();
            EXPECT_FALSE(stop->isEnabled()) << "Stop ends the retries";
        }
    }
}

// A sound card that is not there is said to be one, in the box and in the
// notice, and is tried again as a port is.
TEST_F(MainWindowPortTest, ASoundCardThatIsNotThereIsNamedAsOne) {
    WriteTestSettings(dir / "irigmon.ini", {{ESetting::DataDirectory, logs.string() + "/"},
                                            {ESetting::RememberWindowPosition, "0"},
                                            {ESetting::Input, "Audio"},
                                            {ESetting::AudioDevice, "irigmon-no-such-card"}});
    ModalBoxAnswerer answerer;
    TestMainWindow window(nullptr, store, clock);
    ShowAndActivate(window);
    EXPECT_EQ(answerer.texts, QStringList{"Can not open sound card!"});
    const QString notice = window.findChild<QLabel*>("lblNotice")->text();
    EXPECT_TRUE(notice.contains("Can not open the sound card irigmon-no-such-card: "))
        << notice.toStdString();
    EXPECT_EQ(Caption(window), "Start");
    EXPECT_TRUE(window.findChild<QAction*>("Stopmonitoring1")->isEnabled()) << "retrying";
}

TEST_F(MainWindowPortTest, APortThatIsNotThereYetIsOpenedOnceItIs) {
    // Each row: how the open is asked for. Either way one box says it failed,
    // and the port is tried again until the device appears.
    const struct {
        const char* what;
        bool online;
    } cases[] = {
        {"going online at start-up", true},
        {"Start pressed", false},
    };
    const std::filesystem::path link = dir / "irig-tty";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(link);
        WriteSettings(link.string(), c.online);
        ModalBoxAnswerer answerer;
        std::optional<PtyPair> device;
        TestMainWindow window(nullptr, store, clock);
        ShowAndActivate(window);
        if (!c.online) {
            Press(window);
        }
        EXPECT_EQ(answerer.texts, QStringList{"Can not open port!"});
        EXPECT_FALSE(window.PortConnected());
        auto* notice = window.findChild<QLabel*>("lblNotice");
        EXPECT_TRUE(notice->text().contains(
            "no such device; is it plugged in? It is tried again every 2 s."))
            << notice->text().toStdString();

        device.emplace();
        std::filesystem::create_symlink(device->SlavePath(), link);
        ASSERT_TRUE(WaitUntil([&] { return window.PortConnected(); }, 15000));
        EXPECT_EQ(Caption(window), "Stop");
        EXPECT_FALSE(notice->text().contains("no such device")) << "gone once the port opens";
        ASSERT_TRUE(SendFrame(window, *device, WorkedExampleFrame));
        EXPECT_EQ(window.findChild<QLabel*>("lblTime")->text(), "12:34:56");
        EXPECT_EQ(answerer.texts.size(), 1) << "a retry shows no box";
    }
}

TEST_F(MainWindowPortTest, KeysStartStopOpenTheSettingsAndExit) {
    WriteSettings(pty.SlavePath(), false);
    ModalBoxAnswerer answerer;
    TestMainWindow window(nullptr, store, clock);
    ShowAndActivate(window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        bool open;
    } presses[] = {
        {Qt::Key_F5, Qt::NoModifier, true},
        {Qt::Key_R, Qt::ControlModifier, false},
        {Qt::Key_R, Qt::ControlModifier, true},
        {Qt::Key_F5, Qt::NoModifier, false},
    };
    for (const auto& press : presses) {
        QTest::keyClick(&window, press.key, press.modifiers);
        EXPECT_EQ(window.PortConnected(), press.open);
        EXPECT_EQ(Caption(window), press.open ? "Stop" : "Start");
    }

    // The settings dialog is modal: it is noted and closed from inside its loop.
    QString dialogShown;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (QWidget* modal = QApplication::activeModalWidget(); modal && modal != &window) {
            dialogShown = QString::fromLatin1(modal->metaObject()->className());
            modal->close();
        }
    });
    closer.start(10);
    QTest::keyClick(&window, Qt::Key_Comma, Qt::ControlModifier);
    EXPECT_EQ(dialogShown, "TfrmSettings");
    closer.stop();

    // The offscreen platform gives the focus back only when asked.
    window.activateWindow();
    ASSERT_TRUE(WaitUntil([&] { return QApplication::activeWindow() == &window; }));
    QTest::keyClick(&window, Qt::Key_Q, Qt::ControlModifier);
    EXPECT_FALSE(window.isVisible());
    EXPECT_TRUE(answerer.texts.isEmpty()) << answerer.texts.join("|").toStdString();
}

TEST_F(MainWindowPortTest, PacketsFromTheLineAreShownAndLogged) {
    WriteSettings(pty.SlavePath(), true);
    TestMainWindow window(nullptr, store, clock);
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
    TestMainWindow window(nullptr, store, clock);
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
    TestMainWindow window(nullptr, store, clock);
    ShowAndActivate(window);
    ASSERT_TRUE(window.PortConnected());
    pty.CloseMaster();
    ASSERT_TRUE(WaitUntil([&] { return !window.PortConnected(); }));
    EXPECT_TRUE(window.findChild<QLabel*>("lblNotice")->text().contains("was closed"));
    EXPECT_TRUE(answerer.texts.isEmpty());
}

} // namespace
