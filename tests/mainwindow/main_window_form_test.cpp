// What the main window looks like and offers beyond its fields: captions that
// keep clear of each other, a window that fits its fields at any size, the
// notice's colour in any palette, the About box, the log folder command and
// the metrics it serves.

#include "gui/readable_palette.h"
#include "mainwindow/main_window_driver.h"
#include "service/http_get.h"
#include "support/temp_dir.h"
#include "support/test_settings.h"

#include <QAction>
#include <QDesktopServices>
#include <QDir>
#include <QLabel>
#include <QTcpServer>
#include <QUrl>
#include <algorithm>
#include <future>
#include <gtest/gtest.h>

namespace {

// Takes the URLs the window hands to the desktop, in place of a file manager.
class TUrlCatcher : public QObject {
    Q_OBJECT

public:
    TUrlCatcher() { QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "Open"); }
    ~TUrlCatcher() override { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }
    QList<QUrl> opened;

public slots:
    void Open(const QUrl& url) { opened << url; }
};

class MainWindowFormTest : public ::testing::Test {
protected:
    void WriteSettings(const std::vector<TestSetting>& extra = {}) {
        std::vector<TestSetting> settings = {{ESetting::GoOnlineAtStartup, "0"},
                                             {ESetting::DataDirectory, logs.string() + "/"}};
        settings.insert(settings.end(), extra.begin(), extra.end());
        WriteTestSettings(dir / "irigmon.ini", settings);
    }

    static void Show(TestMainWindow& window) { ASSERT_TRUE(ShowUntilSettingsApplied(window)); }

    // The About box's text.
    static QString About(TfrmMain& window) {
        ModalBoxAnswerer answerer;
        window.About1Click();
        return answerer.texts.size() == 1 ? answerer.texts.front() : QString();
    }

    TempDir dir;
    std::filesystem::path logs = dir / "logs";
    TSettingsStore store{dir / "irigmon.ini"};
    TLogClock clock = [](bool) {
        return TLogTime{2024, 3, 5, 14, 57, 0, 0};
    };
};

TEST_F(MainWindowFormTest, CaptionsKeepClearOfEachOtherAndStayOverTheirValues) {
    WriteSettings();
    TestMainWindow window(nullptr, store, clock);
    Show(window);
    const std::pair<const char*, const char*> columns[] = {
        {"Label1", "lblYear"},   {"Label2", "lblDay"},   {"Label3", "lblTime"},
        {"Label4", "lblLSP"},    {"Label5", "lblLS"},    {"Label6", "lblDSP"},
        {"Label7", "lblDST"},    {"Label8", "lblTZS"},   {"Label9", "lblTZOffset"},
        {"Label10", "lblTZ30M"}, {"Label11", "lblTFOM"}, {"Label12", "lblParity"},
        {"Label13", "lblCTQ"},   {"Label14", "lblSBS"},
    };
    std::vector<QRect> row;
    for (const auto& [caption, value] : columns) {
        const QRect above = window.findChild<QLabel*>(caption)->geometry();
        const QRect below = window.findChild<QLabel*>(value)->geometry();
        EXPECT_TRUE(above.left() <= below.right() && above.right() >= below.left())
            << caption << " has left its value";
        row.push_back(above);
    }
    std::ranges::sort(row, {}, &QRect::left);
    for (size_t i = 1; i < row.size(); ++i) {
        EXPECT_GE(row[i].left() - row[i - 1].right() - 1, 2)
            << "captions at x " << row[i - 1].left() << " and " << row[i].left() << " touch";
    }
}

TEST_F(MainWindowFormTest, TheFieldsStayTogetherAtAnySize) {
    WriteSettings();
    TestMainWindow window(nullptr, store, clock);
    Show(window);
    auto* fields = window.findChild<QWidget*>("pnlFields");
    auto* year = window.findChild<QLabel*>("lblYear");
    const QRect yearInFields = year->geometry();

    // Enlarged: the fields keep their places among themselves, centred.
    window.resize(1000, 700);
    QCoreApplication::processEvents();
    const QRect centre = window.centralWidget()->rect();
    EXPECT_EQ(fields->size(), QSize(588, 309));
    EXPECT_NEAR(fields->geometry().center().x(), centre.center().x(), 1);
    EXPECT_NEAR(fields->geometry().center().y(), centre.center().y(), 1);
    EXPECT_EQ(year->geometry(), yearInFields);

    // Made small: the window stops where the fields would be cut.
    window.resize(200, 100);
    QCoreApplication::processEvents();
    EXPECT_GE(window.centralWidget()->width(), 588);
    EXPECT_GE(window.centralWidget()->height(), 309);
}

TEST_F(MainWindowFormTest, TheNoticeReadsInALightAndADarkPalette) {
    WriteSettings();
    TestMainWindow window(nullptr, store, clock);
    Show(window);
    auto* notice = window.findChild<QLabel*>("lblNotice");
    const QPalette light(QColor(0xef, 0xef, 0xef), QColor(0xf7, 0xf7, 0xf7));
    const QPalette dark(QColor(0x35, 0x35, 0x35), QColor(0x2a, 0x2a, 0x2a));
    for (const auto& [what, palette] : {std::pair("light", light), std::pair("dark", dark)}) {
        SCOPED_TRACE(what);
        window.setPalette(palette);
        QCoreApplication::processEvents();
        const QColor text = notice->palette().color(QPalette::WindowText);
        EXPECT_GE(ContrastRatio(text, window.palette().color(QPalette::Window)), 4.5)
            << text.name().toStdString();
        EXPECT_GT(text.red(), text.green()) << "the notice is no longer red";
    }
}

TEST_F(MainWindowFormTest, AboutNamesTheVersionTheSettingsFileAndTheLogFolder) {
    WriteSettings();
    TestMainWindow window(nullptr, store, clock);
    Show(window);
    ModalBoxAnswerer answerer;
    window.About1Click();
    ASSERT_EQ(answerer.texts.size(), 1);
    const QString text = answerer.texts.front();
    EXPECT_TRUE(text.contains(QStringLiteral(IRIGMON_VERSION))) << text.toStdString();
    EXPECT_TRUE(text.contains(QString::fromStdString((dir / "irigmon.ini").string())))
        << text.toStdString();
    EXPECT_TRUE(text.contains("Log folder: " + QString::fromStdString(logs.string())))
        << text.toStdString();
}

TEST_F(MainWindowFormTest, OpenLogFolderHandsTheFolderToTheDesktop) {
    const struct {
        const char* what;
        std::string folder; // as stored
        bool exists;
    } cases[] = {
        {"an absolute folder", (dir / "logs").string() + "/", true},
        {"a folder that is not there", (dir / "gone").string() + "/", false},
        {"a folder relative to the working folder", "logs/", true},
    };
    const QString workingFolder = QDir::currentPath();
    QDir::setCurrent(QString::fromStdString(dir.path().string()));
    std::filesystem::create_directory(logs);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WriteSettings({{ESetting::DataDirectory, c.folder}});
        TestMainWindow window(nullptr, store, clock);
        Show(window);
        TUrlCatcher desktop;
        ModalBoxAnswerer answerer;
        window.findChild<QAction*>("OpenLogFolder1")->trigger();
        QCoreApplication::processEvents();
        const QString folder =
            QDir::cleanPath(QDir(QString::fromStdString(dir.path().string()))
                                .absoluteFilePath(QString::fromStdString(c.folder)));
        if (c.exists) {
            EXPECT_EQ(desktop.opened, QList<QUrl>{QUrl::fromLocalFile(folder)});
            EXPECT_TRUE(answerer.texts.isEmpty()) << answerer.texts.join("|").toStdString();
        } else {
            EXPECT_TRUE(desktop.opened.isEmpty());
            EXPECT_EQ(answerer.texts, QStringList{"The log folder " + folder + " does not exist."});
        }
    }
    QDir::setCurrent(workingFolder);
}

TEST_F(MainWindowFormTest, ServesMetricsWhileTheSettingAsks) {
    const uint16_t port = FreeTcpPort();
    const std::string address = "127.0.0.1:" + std::to_string(port);
    const QString servedAt = QString::fromStdString("Metrics: http://" + address + "/metrics");
    WriteSettings({{ESetting::MetricsAddress, address}});
    TestMainWindow window(nullptr, store, clock);
    Show(window);

    // The client waits on its own thread while the window's event loop serves it.
    const auto scrape = [&] {
        auto reply = std::async(std::launch::async, [&] { return HttpGet(port, "/metrics"); });
        EXPECT_TRUE(WaitUntil(
            [&] { return reply.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
            15000));
        return reply.get();
    };
    const THttpReply reply = scrape();
    EXPECT_EQ(reply.Status, 200);
    EXPECT_NE(reply.Body.find("irigmon_up{"), std::string::npos) << reply.Body;
    EXPECT_TRUE(About(window).contains(servedAt)) << About(window).toStdString();

    // An address another program holds: the old one stays, and the window says why.
    QTcpServer holder;
    ASSERT_TRUE(holder.listen(QHostAddress::LocalHost));
    const std::string taken = "127.0.0.1:" + std::to_string(holder.serverPort());
    WriteSettings({{ESetting::MetricsAddress, taken}});
    window.LoadSettings();
    EXPECT_TRUE(About(window).contains(servedAt)) << About(window).toStdString();
    EXPECT_EQ(scrape().Status, 200);
    const QString notice = window.findChild<QLabel*>("lblNotice")->text();
    EXPECT_TRUE(notice.contains(QString::fromStdString("Metrics not served: " + taken)))
        << notice.toStdString();

    // Emptied: nothing served and nothing to say.
    WriteSettings({{ESetting::MetricsAddress, ""}});
    window.LoadSettings();
    EXPECT_FALSE(About(window).contains("Metrics:")) << About(window).toStdString();
    EXPECT_FALSE(window.findChild<QLabel*>("lblNotice")->text().contains("Metrics"));
}

} // namespace

#include "main_window_form_test.moc"
