// The health trend window: opened from the View menu, drawn from the frames
// the window has seen, live while open, gone when closed, saved as a picture.

#include "app/main_window.h"
#include "app/trend_window.h"
#include "support/qt_wait.h"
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
        WriteTestSettings(dir / "irigmon.ini", {{ESetting::GoOnlineAtStartup, "0"},
                                                {ESetting::RememberWindowPosition, "0"},
                                                {ESetting::LogRawData, "0"},
                                                {ESetting::LogDecodedData, "0"},
                                                {ESetting::LogHealthData, "0"}});
        window.show();
        window.activateWindow();
        ASSERT_TRUE(WaitUntil([&] { return window.SettingsApplied(); }));
    }

    void Send(const std::string& frame) { window.Session().ReceiveBytes("\n" + frame + "\r\nM\r"); }

    TTrendWindow* Open() {
        window.findChild<QAction*>("HealthTrend1")->trigger();
        QCoreApplication::processEvents();
        return window.TrendWindow();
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
    TfrmMain window{nullptr, store, [](bool) {
                        return TLogTime{2024, 3, 5, 14, 57, 0, 0};
                    }};
};

TEST_F(TrendWindowTest, ShowsTheFramesSeenBeforeAndWhileOpen) {
    EXPECT_EQ(window.TrendWindow(), nullptr) << "nothing is made before it is asked for";
    // Seconds that follow on; the second frame fails parity, the third is cut short.
    DeviceStream device({}, {}, {.badParityFrames = {1}});
    auto next = [&, second = FirstFrameUtc]() mutable {
        return device.Next(second++);
    };
    window.Session().ReceiveBytes(next().bytes);
    window.Session().ReceiveBytes(next().bytes);
    Send(next().frameText.substr(0, 90));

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
    window.Session().ReceiveBytes(next().bytes);
    EXPECT_EQ(Points(*trend)["TFOM"], 4);
    EXPECT_EQ(Points(*trend)["Failed checks"], 2);
    EXPECT_EQ(Points(*trend)[QString("PC \u2212 IRIG (ms)")], 1);

    // Closed, it is gone; the frames meanwhile are there when it opens again.
    trend->close();
    // The test runs no outer event loop: the deferred deletion is delivered here.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(window.TrendWindow(), nullptr);
    window.Session().ReceiveBytes(next().bytes);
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
    DeviceStream device({.timeQuality = 4}, {});
    Send(device.Next(FirstFrameUtc).frameText.substr(40));
    for (int64_t second = FirstFrameUtc + 1; second < FirstFrameUtc + 4; ++second) {
        window.Session().ReceiveBytes(device.Next(second).bytes);
    }
    ASSERT_EQ(window.Session().Health().SinceStart().cutFrames, 1u);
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
    Send(WorkedExampleFrame);
    TTrendWindow* trend = Open();
    ASSERT_NE(trend, nullptr);
    const auto* axis = qobject_cast<QDateTimeAxis*>(trend->Chart()->axes(Qt::Horizontal).front());
    ASSERT_NE(axis, nullptr);
    const qint64 newestMs = window.Session().Health().LastVerdict()->arrival.realtimeNs / 1'000'000;
    EXPECT_EQ(axis->max().toMSecsSinceEpoch(), newestMs);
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
