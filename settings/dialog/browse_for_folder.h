#pragma once
// The folder picker behind the settings dialog's "Data Directory..." button.

#include <QString>
#include <functional>

// Lets the user choose a folder. Title is shown above the folder view; the
// picker opens in InitialFolder when that names a folder (else in the home
// folder); AllowNewFolders offers the button that makes a new folder.
// Returns the chosen folder's path, or empty text when the user cancels.
QString BrowseForFolder(const QString& Title, const QString& InitialFolder, bool AllowNewFolders);

// Anything that picks a folder the way BrowseForFolder does (tests put their
// own in its place).
using FolderPicker = std::function<QString(const QString& Title, const QString& InitialFolder,
                                           bool AllowNewFolders)>;
