#include "settings/settings_dialog.h"

#include "app/serial/com_port.h"
#include "common/handler_boundary.h"
#include "settings/ini_functions.h"
#include "settings/settings_host.h"
#include "ui_settings_dialog.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QLabel>
#include <QShowEvent>
#include <string>
#include <utility>

namespace {

constexpr std::u16string_view General = u"General";
constexpr std::u16string_view Comnames = u"Comnames";

QString ReadSetting(std::u16string_view Section, std::u16string_view Key,
                    std::u16string_view Default) {
    return QString::fromStdU16String(ReadIniString(Section, Key, Default));
}

void WriteSetting(std::u16string_view Section, std::u16string_view Key, const QString& Value) {
    WriteIniString(Section, Key, Value.toStdU16String());
}

// Every check box of the dialog is ticked unless its setting reads exactly "0".
bool ReadFlag(std::u16string_view Key) {
    return FlagNotZero(ReadIniString(General, Key, u"1"));
}

void WriteFlag(std::u16string_view Key, bool On) {
    WriteIniString(General, Key, On ? u"1" : u"0");
}

void WidenToFitText(QWidget* control) {
    const int needed = control->sizeHint().width();
    if (needed > control->width()) {
        control->resize(needed, control->height());
    }
}

} // namespace

TfrmSettings::TfrmSettings(ISettingsHost& Host, QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TfrmSettings>()), host(Host) {
    ui->setupUi(this);
    // A fixed dialog with only a close box in its title bar.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(448, 446);
    // Tahoma where it is installed, else the closest sans serif of the system.
    QFont dialogFont = font();
    dialogFont.setFamilies({QStringLiteral("Tahoma"), QStringLiteral("Liberation Sans"),
                            QStringLiteral("DejaVu Sans")});
    setFont(dialogFont);
    // The captions were sized for Tahoma. Where a wider font stands in, they
    // grow to the right as far as their text needs, as auto-sized labels do,
    // rather than lose their last letters.
    for (QLabel* label : findChildren<QLabel*>()) {
        WidenToFitText(label);
    }
    for (QCheckBox* box : findChildren<QCheckBox*>()) {
        WidenToFitText(box);
    }

    connect(ui->btnOk, &QPushButton::clicked, this, &TfrmSettings::btnOkClick);
    connect(ui->btnCancel, &QPushButton::clicked, this, &TfrmSettings::btnCancelClick);
    connect(ui->btnBrowseForDataDir, &QPushButton::clicked, this,
            &TfrmSettings::btnBrowseForDataDirClick);
}

TfrmSettings::~TfrmSettings() = default;

void TfrmSettings::SetFolderPicker(FolderPicker Picker) {
    folderPicker = std::move(Picker);
}

void TfrmSettings::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The fields are loaded once, as the dialog first appears; boxes that
    // close over it later (warning, folder picker) do not reload them.
    if (!fieldsLoaded) {
        fieldsLoaded = true;
        FormActivate();
    }
}

void TfrmSettings::FormActivate() {
    RunHandler(this, [&] { LoadFields(); });
}

void TfrmSettings::LoadFields() {
    // The ports present now; AvailablePortNames keeps COM1..COM4 when the system lists none.
    ui->cboComPort->clear();
    ui->cboComPort->addItems(AvailablePortNames());
    // Shown as stored, listed or not.
    ui->cboComPort->setEditText(ReadSetting(General, u"Com port", u"COM1"));

    ui->editDataDirectory->setText(ReadSetting(General, u"Data Directory", u""));
    ui->editLogStartMinute->setText(ReadSetting(General, u"Log Start Minute", u"57"));
    ui->editLogOverlapMinutes->setText(ReadSetting(General, u"Log Overlap", u"2"));

    ui->chkUTC->setChecked(ReadFlag(u"Use UTC"));
    ui->chkGoOnline->setChecked(ReadFlag(u"Go online at Startup"));
    ui->chkRememberWindowPosition->setChecked(ReadFlag(u"Remember Window Position"));
    ui->chkLogDecodedData->setChecked(ReadFlag(u"Log Decoded Data"));
    ui->chkLogRawData->setChecked(ReadFlag(u"Log Raw Data"));

    // The port cannot be changed while it is in use.
    if (host.PortConnected()) {
        ui->cboComPort->setEnabled(false);
    }

    ui->editDeviceName->setText(ReadSetting(Comnames, u"Device Name", u"Quillon #1"));
    ui->editLocation->setText(ReadSetting(Comnames, u"Location", u"Richmond"));
    ui->editCompany->setText(ReadSetting(Comnames, u"Company", u"ACME"));
}

void TfrmSettings::btnOkClick() {
    RunHandler(this, [&] {
        // The log names are built by putting this text straight in front of
        // the file name, so it must end in a separator.
        QString dataDirectory = ui->editDataDirectory->text();
        if (!dataDirectory.endsWith(QLatin1Char('/'))) {
            dataDirectory += QLatin1Char('/');
            ui->editDataDirectory->setText(dataDirectory);
        }
        // isDir follows a symbolic link to its target.
        if (!QFileInfo(dataDirectory).isDir()) {
            ShowWarningBox(this, QStringLiteral("Data directory does not exist!"));
            return;
        }
        // A refused write ends the handler here: the keys written so far
        // stay, nothing is applied and the dialog stays open.
        StoreFields();
        host.LoadSettings();
        accept();
    });
}

void TfrmSettings::StoreFields() {
    WriteSetting(General, u"Com port", ui->cboComPort->currentText());
    WriteSetting(General, u"Data Directory", ui->editDataDirectory->text());
    WriteSetting(General, u"Log Start Minute", ui->editLogStartMinute->text());
    WriteSetting(General, u"Log Overlap", ui->editLogOverlapMinutes->text());
    WriteFlag(u"Log Decoded Data", ui->chkLogDecodedData->isChecked());
    WriteFlag(u"Log Raw Data", ui->chkLogRawData->isChecked());
    WriteFlag(u"Use UTC", ui->chkUTC->isChecked());
    WriteFlag(u"Go Online at Startup", ui->chkGoOnline->isChecked());
    WriteFlag(u"Remember Window Position", ui->chkRememberWindowPosition->isChecked());
    WriteSetting(Comnames, u"Device Name", ui->editDeviceName->text());
    WriteSetting(Comnames, u"Location", ui->editLocation->text());
    WriteSetting(Comnames, u"Company", ui->editCompany->text());
}

void TfrmSettings::btnCancelClick() {
    RunHandler(this, [&] { reject(); });
}

void TfrmSettings::btnBrowseForDataDirClick() {
    RunHandler(this, [&] {
        const QString chosen =
            folderPicker(QStringLiteral("Locate data dir"), ui->editDataDirectory->text(), true);
        // A cancelled browse leaves the box as it was.
        if (!chosen.isEmpty()) {
            ui->editDataDirectory->setText(chosen);
        }
    });
}

void ShowSettingsDialog(QWidget* MainWindow, ISettingsHost& Host) {
    auto* frmSettings = new TfrmSettings(Host, MainWindow);
    frmSettings->exec();
    // Destroyed once the events already queued for it have been handled.
    frmSettings->deleteLater();
}
