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

const std::string ParityFlipped = [] {
    std::string frame = WorkedExampleFrame;
    frame[74] = frame[74] == '1' ? '0' : '1';
    return frame;
}();

TEST_F(TrendWindowTest, ShowsTheFramesSeenBeforeAndWhileOpen) {
    EXPECT_EQ(window.TrendWindow(), nullptr) << "nothing is made before it is asked for";
    Send(WorkedExampleFrame);
    Send(ParityFlipped);
    Send(WorkedExampleFrame.substr(0, 90));

    TTrendWindow* trend = Open();
    ASSERT_NE(trend, nullptr);
    EXPECT_TRUE(trend->isVisible());
    EXPECT_EQ(trend->windowTitle(), "Health trend");
    const std::map<QString, qsizetype> afterThree = {
        {QString("PC \u2212 IRIG (ms)"), 2}, // the shapeless frame has no time
        {"TFOM", 3},
        {"CTQ", 3},
        {"Missing frames", 0},
        {"Failed checks", 2},
    };
    EXPECT_EQ(Points(*trend), afterThree);

    // Live while open.
    Send(WorkedExampleFrame);
    EXPECT_EQ(Points(*trend)["TFOM"], 4);
    EXPECT_EQ(Points(*trend)["Failed checks"], 2);

    // Closed, it is gone; the frames meanwhile are there when it opens again.
    trend->close();
    // The test runs no outer event loop: the deferred deletion is delivered here.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(window.TrendWindow(), nullptr);
    Send(WorkedExampleFrame);
    trend = Open();
    ASSERT_NE(trend, nullptr);
    EXPECT_EQ(Points(*trend)["TFOM"], 5);

    // Opening it again while open shows the same window.
    EXPECT_EQ(Open(), trend);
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
