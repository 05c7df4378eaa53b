#pragma once
// The real main window driven as the program, a user and a device drive it:
// shown and activated the way the program starts it, bytes sent on a
// pseudo-terminal, and waited for through what the window shows.

#include "app/main_window.h"
#include "support/pty_pair.h"
#include "support/qt_wait.h"

#include <QHelpEvent>
#include <QLabel>
#include <QStatusBar>
#include <QToolTip>
#include <string_view>

// The main window, noting when its settings have been applied (the program's
// first activation, or the settings dialog's OK).
class TestMainWindow : public TfrmMain {
public:
    using TfrmMain::TfrmMain;
    void LoadSettings() override {
        ++loadSettingsCalls;
        try {
            TfrmMain::LoadSettings();
        } catch (...) {
            settingsLoaded = true;
            throw;
        }
        settingsLoaded = true;
    }
    int loadSettingsCalls = 0;
    bool settingsLoaded = false;
};

// Shows the window the way the program starts it; true once the settings
// are applied.
inline bool ShowUntilSettingsApplied(TestMainWindow& window) {
    window.show();
    window.activateWindow();
    return WaitUntil([&] { return window.settingsLoaded; });
}

// A piece of the status bar, by name ("lblConnection", "lblCounters", ...).
inline QLabel* StatusPiece(const TfrmMain& window, const char* name) {
    return window.statusBar()->findChild<QLabel*>(name);
}
inline QString StatusText(const TfrmMain& window, const char* name) {
    const QLabel* piece = StatusPiece(window, name);
    return piece ? piece->text() : QString();
}

// The frames the window has checked, as the status bar counts them.
inline int FramesCounted(const TfrmMain& window) {
    return StatusText(window, "lblCounters").section(QLatin1Char(' '), 0, 0).toInt();
}

// Sends bytes as the device does and waits until the window has checked
// `frames` more frames.
inline bool SendFrames(const TfrmMain& window, PtyPair& pty, std::string_view bytes,
                       int frames = 1) {
    const int before = FramesCounted(window);
    pty.Write(bytes);
    return WaitUntil([&] { return FramesCounted(window) >= before + frames; }, 10000);
}

// One frame text as the device sends it, with the boundary that ends it.
inline bool SendFrame(const TfrmMain& window, PtyPair& pty, const std::string& frame) {
    return SendFrames(window, pty, "\n" + frame + "\r\nM\r");
}

// A widget's tooltip as it shows when the pointer rests on it: some are
// worded only then.
inline QString ShownToolTip(QWidget* widget) {
    QHelpEvent event(QEvent::ToolTip, QPoint(1, 1), widget->mapToGlobal(QPoint(1, 1)));
    QCoreApplication::sendEvent(widget, &event);
    QToolTip::hideText();
    return widget->toolTip();
}
