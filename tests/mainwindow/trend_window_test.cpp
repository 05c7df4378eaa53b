// The health trend window: opened from the View menu, drawn from the frames
// the window has seen, live while open, gone when closed, saved as a picture.

#include "app/trend_window.h"
#include "mainwindow/main_window_driver.h"
#include "support/temp_dir.h"
#include "support/test_files.h"
#include "support/test_frames.h"
#include "support/test_settings.h"

#include <QAction>
#include <QChart>
#include <QDateTime>
#include <QDateTimeAxis>
#include <QImage>
#include <QPushButton>
#include <QXYSeries>
#include <gtest/gtest.h>

namespace {

class TrendWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        WriteTestSettings(dir / "irigmon.ini", {{ESetting::ComPort, pty.SlavePath()},
                                                {ESetting::RememberWindowPosition, "0"},
                                                {ESetting::LogRawData, "0"},
                                                {ESetting::LogDecodedData, "0"},
                                                {ESetting::LogHealthData, "0"}});
        ASSERT_TRUE(ShowUntilSettingsApplied(window));
        ASSERT_TRUE(window.PortConnected());
    }

    // What the device sends, each in a read of its own, and seen by the window.
    void Send(const std::string& frame) { ASSERT_TRUE(SendFrame(window, pty, frame)); }
    void Send(const TSentFrame& frame) { ASSERT_TRUE(SendFrames(window, pty, frame.Bytes)); }

    TTrendWindow* Trend() { return window.findChild<TTrendWindow*>(); }
    TTrendWindow* Open() {
        window.findChild<QAction*>("HealthTrend1")->trigger();
        QCoreApplication::processEvents();
        return Trend();
    }

    // How many points each series holds, by name.
    static std::map<QString, qsizetype> Points(TTrendWindow& trend) {
        std::map<QString, qsizetype> points;
        for (QAbstractSeries* series : trend.Chart()->series()) {
            points[series->name()] = static_cast<QXYSeries*>(series)->count();
        }
        return points;
    }

    TempDir dir;
    TSettingsStore store{dir / "irigmon.ini"};
    PtyPair pty;
    TestMainWindow window{nullptr, store, [](bool) {
                              return TLogTime{2024, 3, 5, 14, 57, 0, 0};
                          }};
};

TEST_F(TrendWindowTest, ShowsTheFramesSeenBeforeAndWhileOpen) {
    EXPECT_EQ(Trend(), nullptr) << "nothing is made before it is asked for";
    // Seconds that follow on; the second frame fails parity, the third is cut short.
    TDeviceStream device({}, {}, {.BadParityFrames = {1}});
    auto next = [&, second = FirstFrameUtc]() mutable {
        return device.Next(second++);
    };
    Send(next());
    Send(next());
    Send(next().FrameText.substr(0, 90));

    TTrendWindow* trend = Open();
    ASSERT_NE(trend, nullptr);
    EXPECT_TRUE(trend->isVisible());
    EXPECT_EQ(trend->windowTitle(), "Health trend");
    const std::map<QString, qsizetype> afterThree = {
        // The first frame may have waited in the line, the others have no time.
        {QString("PC \u2212 IRIG (ms)"), 0},
        {"TFOM", 3},
        {"CTQ", 3},
        {"Missing frames", 0},
        {"Failed checks", 2},
    };
    EXPECT_EQ(Points(*trend), afterThree);

    // Live while open.
    Send(next());
    EXPECT_EQ(Points(*trend)["TFOM"], 4);
    EXPECT_EQ(Points(*trend)["Failed checks"], 2);
    EXPECT_EQ(Points(*trend)[QString("PC \u2212 IRIG (ms)")], 1);

    // Closed, it is gone; the frames meanwhile are there when it opens again.
    trend->close();
    // The test runs no outer event loop: the deferred deletion is delivered here.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(Trend(), nullptr);
    Send(next());
    trend = Open();
    ASSERT_NE(trend, nullptr);
    EXPECT_EQ(Points(*trend)["TFOM"], 5);
    EXPECT_EQ(Points(*trend)[QString("PC \u2212 IRIG (ms)")], 2);

    // Opening it again while open shows the same window.
    EXPECT_EQ(Open(), trend);
}

// The first frame after the port opened, cut short by the opening, is no
// failed check and has no quality to draw.
TEST_F(TrendWindowTest, AFrameCutByTheOpeningDrawsNothing) {
    TDeviceStream device({.TimeQuality = 4}, {});
    Send(device.Next(FirstFrameUtc).FrameText.substr(40));
    for (int64_t second = FirstFrameUtc + 1; second < FirstFrameUtc + 4; ++second) {
        Send(device.Next(second));
    }
    ASSERT_TRUE(ShownToolTip(StatusPiece(window, "lblCounters")).contains("1 cut short"))
        << ShownToolTip(StatusPiece(window, "lblCounters")).toStdString();
    TTrendWindow* trend = Open();
    ASSERT_NE(trend, nullptr);
    const std::map<QString, qsizetype> points = {
        {QString("PC \u2212 IRIG (ms)"), 3},
        {"TFOM", 3},
        {"CTQ", 3},
        {"Missing frames", 0},
        {"Failed checks", 0},
    };
    EXPECT_EQ(Points(*trend), points);
}

TEST_F(TrendWindowTest, TimeAxisEndsAtTheNewestFrame) {
    const qint64 beforeMs = QDateTime::currentMSecsSinceEpoch();
    Send(WorkedExampleFrame);
    const qint64 afterMs = QDateTime::currentMSecsSinceEpoch();
    TTrendWindow* trend = Open();
    ASSERT_NE(trend, nullptr);
    const auto* axis = qobject_cast<QDateTimeAxis*>(trend->Chart()->axes(Qt::Horizontal).front());
    ASSERT_NE(axis, nullptr);
    // The frame's arrival, on the system's clock.
    const qint64 newestMs = axis->max().toMSecsSinceEpoch();
    EXPECT_GE(newestMs, beforeMs);
    EXPECT_LE(newestMs, afterMs);
    // Less than an hour held: a few minutes, not an hour of empty plot.
    EXPECT_EQ(axis->min().toMSecsSinceEpoch(), newestMs - 5 * 60'000);
}

TEST_F(TrendWindowTest, SavesThePlotAsPng) {
    Send(WorkedExampleFrame);
    TTrendWindow* trend = Open();
    ASSERT_NE(trend, nullptr);
    auto* save = trend->findChild<QPushButton*>("btnSavePng");
    ASSERT_NE(save, nullptr);

    const auto path = dir / "trend.png";
    trend->SetPathChooser([&](QWidget*) { return QString::fromStdString(path.string()); });
    save->click();
    QImage image;
    ASSERT_TRUE(image.load(QString::fromStdString(path.string()), "PNG"));
    EXPECT_GT(image.width(), 300);
    EXPECT_GT(image.height(), 200);

    // A place that cannot be written is said so; a cancelled choice writes nothing.
    ModalBoxAnswerer answerer;
    const auto nowhere = dir / "no-such-folder" / "trend.png";
    trend->SetPathChooser([&](QWidget*) { return QString::fromStdString(nowhere.string()); });
    save->click();
    ASSERT_TRUE(WaitUntil([&] { return !answerer.texts.isEmpty(); }));
    EXPECT_EQ(answerer.texts.front(),
              "The picture could not be saved to " + QString::fromStdString(nowhere.string()));
    trend->SetPathChooser([](QWidget*) { return QString(); });
    save->click();
    EXPECT_EQ(answerer.texts.size(), 1);
}

} // namespace
