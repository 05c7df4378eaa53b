// A module the window cannot load, whether missing, no library at all, a
// library of some other program's, of another version, or of this version
// without the function asked for: the trend says why in a box, the metrics
// in the notice, and the window goes on with its frames.

#include "mainwindow/main_window_driver.h"
#include "service/http_get.h"
#include "support/temp_dir.h"
#include "support/test_frames.h"
#include "support/test_settings.h"

#include <QAction>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

const fs::path TrendModule = TREND_MODULE_PATH;
const fs::path MetricsModule = METRICS_MODULE_PATH;

// Lays `library` (or the text) where both modules belong.
std::function<void(const fs::path& folder)> BothAre(const std::string& library) {
    return [library](const fs::path& folder) {
        for (const fs::path& module : {TrendModule, MetricsModule}) {
            fs::copy_file(library, folder / module.filename());
        }
    };
}

TEST(ModuleFailure, IsSaidAndTheWindowGoesOn) {
    struct TCase {
        const char* name;
        // Lays out the modules' folder.
        std::function<void(const fs::path& folder)> lay;
        // What the box and the notice say after "The health trend cannot be
        // shown: " and "Metrics not served: "; %1 is the folder.
        QString trend;
        QString metrics;
    } cases[] = {
        {"not installed", [](const fs::path&) {},
         "the module libirigmon_trend.so is not installed (looked in %1).",
         "the module libirigmon_metrics.so is not installed (looked in %1)"},
        {"no library",
         [](const fs::path& folder) {
             for (const fs::path& module : {TrendModule, MetricsModule}) {
                 std::ofstream(folder / module.filename()) << "not a library\n";
             }
         },
         "the module %1/libirigmon_trend.so could not be loaded: file too short.",
         "the module %1/libirigmon_metrics.so could not be loaded: file too short"},
        {"another program's library", BothAre(STAND_IN_LIBRARY),
         "%1/libirigmon_trend.so is not a module of irigmon: undefined symbol: "
         "IrigmonModuleVersion.",
         "%1/libirigmon_metrics.so is not a module of irigmon: undefined symbol: "
         "IrigmonModuleVersion"},
        {"another version", BothAre(STAND_IN_OTHER_VERSION),
         "the module %1/libirigmon_trend.so belongs to irigmon 0.9.0, not to "
         "irigmon " IRIGMON_VERSION ".",
         "the module %1/libirigmon_metrics.so belongs to irigmon 0.9.0, not to "
         "irigmon " IRIGMON_VERSION},
        {"this version without the function", BothAre(STAND_IN_THIS_VERSION),
         "%1/libirigmon_trend.so is not a module of irigmon: undefined symbol: "
         "IrigmonMakeTrendView.",
         "%1/libirigmon_metrics.so is not a module of irigmon: undefined symbol: "
         "IrigmonMakeWindowMetrics"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const fs::path modules = dir / "modules";
        fs::create_directory(modules);
        c.lay(modules);
        const QString folder = QString::fromStdString(modules.string());
        PtyPair pty;
        WriteTestSettings(dir / "irigmon.ini",
                          {{ESetting::ComPort, pty.SlavePath()},
                           {ESetting::RememberWindowPosition, "0"},
                           {ESetting::LogRawData, "0"},
                           {ESetting::LogDecodedData, "0"},
                           {ESetting::LogHealthData, "0"},
                           {ESetting::MetricsAddress, std::to_string(FreeTcpPort())}});
        TestMainWindow window(nullptr, TSettingsStore(dir / "irigmon.ini"), GetLogTime, {modules});
        ASSERT_TRUE(ShowUntilSettingsApplied(window));
        const QString notice = window.findChild<QLabel*>("lblNotice")->text();
        EXPECT_TRUE(notice.contains("Metrics not served: " + c.metrics.arg(folder)))
            << notice.toStdString();

        ModalBoxAnswerer answerer;
        window.findChild<QAction*>("HealthTrend1")->trigger();
        EXPECT_EQ(answerer.texts,
                  QStringList{"The health trend cannot be shown: " + c.trend.arg(folder)});
        EXPECT_EQ(window.findChild<QWidget*>("TTrendWindow"), nullptr);

        EXPECT_TRUE(SendFrame(window, pty, WorkedExampleFrame));
    }
}

} // namespace
