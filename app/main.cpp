#include "app/main_window.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    app.setApplicationVersion(QStringLiteral(IRIGMON_VERSION));

    TfrmMain frmMain;
    frmMain.show();
    // Without a window manager nothing activates a new window; ask for it, so
    // the settings get applied. A window started minimised waits until restored.
    if (!frmMain.isMinimized()) {
        frmMain.activateWindow();
    }
    return app.exec();
}
