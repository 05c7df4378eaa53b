#pragma once
// A monitor as it runs on a rack computer: the main window connected at start-up
// to the simulator on a pseudo-terminal, logging into a folder of its own.
// Checks that it is alive, responsive, idle and has lost no line.

#include "mainwindow/main_window_driver.h"
#include "settings/ini_functions.h"
#include "support/cpu_time.h"
#include "support/expected_record.h"
#include "support/simulator_on_pty.h"
#include "support/temp_dir.h"
#include "support/test_files.h"
#include "support/test_frames.h"
#include "support/test_settings.h"

#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <sstream>

class RunningMonitor : public ::testing::Test {
protected:
    void SetUp() override { std::filesystem::create_directory(logs); }
    void TearDown() override {
        window.reset();
        StopSimulator();
    }

    void WriteSettings(const std::vector<TestSetting>& extra = {}) {
        std::vector<TestSetting> settings = {{ESetting::ComPort, link.string()},
                                             {ESetting::DataDirectory, logs.string() + "/"},
                                             {ESetting::RememberWindowPosition, "0"}};
        settings.insert(settings.end(), extra.begin(), extra.end());
        WriteTestSettings(dir / "irigmon.ini", settings);
    }

    // Sends `frames` frames from the given frame on; --line-rate paces them as a
    // real line would, so that a fault can strike in the middle of reception.
    void StartSimulator(int frames, int64_t firstFrame, bool lineRate = true) {
        StopSimulator();
        simulator = std::make_unique<SimulatorOnPty>(
            link,
            std::vector<std::string>{"--frames", std::to_string(frames), "--start",
                                     UtcText(firstFrame), lineRate ? "--line-rate" : "--fast"});
    }
    void StopSimulator() { simulator.reset(); }
    bool SimulatorDone() { return simulator->Finished(); }

    void StartWindow() {
        window =
            std::make_unique<TestMainWindow>(nullptr, TSettingsStore(dir / "irigmon.ini"), clock);
        ASSERT_TRUE(ShowUntilSettingsApplied(*window));
    }

    QString Notice() const { return window->findChild<QLabel*>("lblNotice")->text(); }
    // The notice tells of lines that wait for their log, and how many.
    size_t WaitingLines() const {
        const QRegularExpressionMatch count =
            QRegularExpression(QStringLiteral("(\\d+) lines waiting")).match(Notice());
        return count.hasMatch() ? count.captured(1).toULongLong() : 0;
    }
    bool LinesWaiting() const { return WaitingLines() > 0; }
    // Lines go on being held back: more wait than did when this was called.
    bool WaitForMoreWaitingLines() const {
        const size_t waiting = WaitingLines();
        return WaitUntil([&] { return WaitingLines() > waiting; }, 30000);
    }
    std::filesystem::path Log(const std::string& ext) const {
        return logs / ("241231,2359,0,Richmond,Vantor,ACME" + ext);
    }
    int Records() const {
        const std::string csv = ReadFile(Log(".csv"));
        return std::max<int>(0, static_cast<int>(std::count(csv.begin(), csv.end(), '\n')) - 1);
    }
    bool WaitForRecords(int records, int timeoutMs = 30000) const {
        return WaitUntil([&] { return Records() >= records; }, timeoutMs);
    }

    // Every frame sent is one record, in order, and nothing else.
    void ExpectNoLineLost(int frames) const {
        std::string expected =
            "Year,Day,Time,LSP,LS,DSP,DST,TZS,TZOffset,TZ30M,TFOM,Parity,CTQ,SBS\r\n";
        for (int i = 0; i < frames; ++i) {
            expected += ExpectedCsvRecord(FirstFrameUtc + i) + "\r\n";
        }
        EXPECT_EQ(ReadFile(Log(".csv")), expected);
        const std::string raw = ReadFile(Log(".txt"));
        EXPECT_EQ(std::count(raw.begin(), raw.end(), '\n'), frames * 21)
            << "twenty packets and a boundary per frame";
    }

    // Alive and responsive: a queued call runs at once; idle: the process
    // spends next to no CPU time while nothing arrives.
    void ExpectAliveAndIdle() const {
        bool ran = false;
        QMetaObject::invokeMethod(
            window.get(), [&] { ran = true; }, Qt::QueuedConnection);
        EXPECT_TRUE(WaitUntil([&] { return ran; }, 1000)) << "the event loop does not answer";
        EXPECT_TRUE(window->isVisible());
        const double before = ProcessCpuSeconds();
        WaitUntil([] { return false; }, 2000);
        EXPECT_LT(ProcessCpuSeconds() - before, 0.3) << "busy while idle";
    }

    TempDir dir;
    std::filesystem::path logs = dir / "logs";
    std::filesystem::path link = dir / "irigsim-tty";
    TLogClock clock = [](bool) {
        return TLogTime{2024, 12, 31, 23, 59, 0, 0};
    };
    std::unique_ptr<SimulatorOnPty> simulator;
    std::unique_ptr<TestMainWindow> window;
    ModalBoxAnswerer answerer;
};
