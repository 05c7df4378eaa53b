#pragma once
// The settings dialog: shows every setting of the sections "General" and
// "Comnames", checks the data directory, writes all settings on OK and has
// the main window apply them at once.

#include "settings/dialog/browse_for_folder.h"
#include "settings/settings_catalogue.h"

#include <QDialog>
#include <memory>

class ISettingsHost;
class QShowEvent;

namespace Ui {
class TfrmSettings;
}

class TfrmSettings : public QDialog {
    Q_OBJECT

public:
    explicit TfrmSettings(ISettingsHost& Host, QWidget* parent = nullptr);
    ~TfrmSettings() override;

    // The picker behind "Data Directory..."; BrowseForFolder unless replaced.
    void SetFolderPicker(FolderPicker Picker);

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void FormActivate();
    void btnOkClick();
    void btnCancelClick();
    void btnBrowseForDataDirClick();

    // The control that shows a catalogued setting.
    QWidget* Control(const TSettingEntry& entry) const;
    void LoadFields();
    void StoreFields();
    // Why a shown value can never work, in the catalogue's order; empty when
    // every value can.
    QString RefusedValue() const;
    // Every text of the dialog readable on its background, in any palette.
    void KeepTextReadable();

    std::unique_ptr<Ui::TfrmSettings> ui;
    ISettingsHost& host;
    FolderPicker folderPicker = BrowseForFolder;
    bool fieldsLoaded = false;
    bool keepingTextReadable = false;
};

// The main window's File > Settings: a fresh dialog over MainWindow, shown
// modally and released once it has closed.
void ShowSettingsDialog(QWidget* MainWindow, ISettingsHost& Host);
