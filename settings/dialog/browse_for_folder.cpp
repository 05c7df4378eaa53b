#include "settings/dialog/browse_for_folder.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

QString BrowseForFolder(const QString& Title, const QString& InitialFolder, bool AllowNewFolders) {
    // A folder that does not exist selects nothing: start where a fresh browse starts.
    const QString startFolder = !InitialFolder.isEmpty() && QFileInfo(InitialFolder).isDir()
                                    ? InitialFolder
                                    : QDir::homePath();
    QFileDialog::Options options = QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog;
    if (!AllowNewFolders) {
        // A read-only view has no "new folder" button.
        options |= QFileDialog::ReadOnly;
    }
    // Owned by the application's active window, so it stays in front of it.
    return QFileDialog::getExistingDirectory(QApplication::activeWindow(), Title, startFolder,
                                             options);
}
