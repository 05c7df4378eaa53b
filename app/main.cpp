#include "app/main_window.h"
#include "core/signal_bridge.h"
#include "settings/settings_path.h"
#include "settings/typed_settings.h"

#include <QApplication>
#include <QCommandLineParser>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace {

// An installed program keeps its settings and logs in the user's folders; a
// first start there makes them and points the logs at the user's log folder.
TSettingsStore PrepareSettings(const TWindowSettingsChoice& choice) {
    const TSettingsStore store(choice.SettingsFile);
    if (choice.DefaultLogFolder.empty() || std::filesystem::exists(choice.SettingsFile)) {
        return store;
    }
    std::error_code ec;
    std::filesystem::create_directories(choice.SettingsFile.parent_path(), ec);
    std::filesystem::create_directories(choice.DefaultLogFolder, ec);
    if (!ec) {
        try {
            WriteSetting(
                store, ESetting::DataDirectory,
                QString::fromStdString(choice.DefaultLogFolder.string() + "/").toStdU16String());
        } catch (const std::exception&) {
            // The dialog's OK reports a settings file that cannot be written.
        }
    }
    return store;
}

// Answers --help and --version, and refuses unknown options, on the terminal.
void ReadOptions(const QCoreApplication& app, const TWindowSettingsChoice& choice) {
    QCommandLineParser options;
    options.setApplicationDescription(
        QStringLiteral("IRIG-B time-code monitor.\n\nSettings file: %1")
            .arg(QString::fromStdString(choice.SettingsFile.string())));
    options.addHelpOption();
    options.addVersionOption();
    options.process(app);
}

} // namespace

int main(int argc, char* argv[]) {
    // A reader of standard error that goes away (a terminal closed, `| head`)
    // must not end the monitor with its logs: the lines then fail with EPIPE.
    std::signal(SIGPIPE, SIG_IGN);
    QCoreApplication::setApplicationVersion(QStringLiteral(IRIGMON_VERSION));
    const TWindowSettingsChoice choice = ChooseWindowSettings(WindowSettingsInputs());
    if (argc > 1) {
        // Read before the window's application object exists, so that
        // --help and --version work without a display. Without arguments
        // there is nothing to read, and the start is the shorter for it.
        const QCoreApplication terminal(argc, argv);
        ReadOptions(terminal, choice);
    }
    QApplication app(argc, argv);

    TfrmMain frmMain(nullptr, PrepareSettings(choice));

    // A logout, a shutdown or a kill closes the window as File > Exit does:
    // waiting log lines written, the geometry stored, the port closed. A
    // second signal ends the program at once.
    bool closing = false;
    std::unique_ptr<TSignalBridge> signalBridge;
    try {
        signalBridge = std::make_unique<TSignalBridge>(std::vector<int>{SIGTERM, SIGINT, SIGHUP},
                                                       [&](int signo) {
                                                           if (closing) {
                                                               std::_Exit(128 + signo);
                                                           }
                                                           closing = true;
                                                           frmMain.close();
                                                       });
    } catch (const std::system_error&) {
        // Without the bridge a signal ends the program the system's way.
    }

    frmMain.show();
    // Without a window manager nothing activates a new window; ask for it, so
    // the settings get applied. A window started minimised waits until restored.
    if (!frmMain.isMinimized()) {
        frmMain.activateWindow();
    }
    return app.exec();
}
