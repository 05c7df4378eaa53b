#include "settings/dialog/settings_dialog.h"

#include "audio/capture_devices.h"
#include "gui/core_text.h"
#include "gui/handler_boundary.h"
#include "gui/readable_palette.h"
#include "settings/dialog/setting_refusal.h"
#include "settings/dialog/settings_host.h"
#include "settings/setting_rules.h"
#include "settings/typed_settings.h"
#include "ui_settings_dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QShowEvent>
#include <optional>
#include <string>
#include <utility>

namespace {

// The sound cards ALSA names now, each with its description as its tip; the
// stored name is shown as typed, listed or not.
void ListCaptureDevices(QComboBox& combo) {
    combo.clear();
    for (const TCaptureDevice& device : CaptureDevices()) {
        combo.addItem(QString::fromStdString(device.Name));
        combo.setItemData(combo.count() - 1, QString::fromStdString(device.Description),
                          Qt::ToolTipRole);
    }
}

// Shown as stored: a fixed list takes an unknown stored text as an entry of its own.
void ShowInCombo(QComboBox& combo, const QString& text) {
    if (combo.isEditable()) {
        combo.setEditText(text);
        return;
    }
    int index = combo.findText(text, Qt::MatchFixedString);
    if (index < 0) {
        combo.addItem(text);
        index = combo.count() - 1;
    }
    combo.setCurrentIndex(index);
}

// The text a line or a list shows; none for a check box.
std::optional<QString> TextOf(const QWidget* control) {
    if (const auto* edit = qobject_cast<const QLineEdit*>(control)) {
        return edit->text();
    }
    if (const auto* combo = qobject_cast<const QComboBox*>(control)) {
        return combo->currentText();
    }
    return std::nullopt;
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
    // The ports present whenever the list opens.
    ui->cboComPort->SetSource([this] { return host.PortNames(); });
    KeepTextReadable();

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

QWidget* TfrmSettings::Control(const TSettingEntry& entry) const {
    auto* control = findChild<QWidget*>(QString::fromLatin1(entry.DialogControl));
    if (!control) {
        throw std::logic_error(std::string("The settings dialog has no control ") +
                               entry.DialogControl);
    }
    return control;
}

void TfrmSettings::LoadFields() {
    // One read of the file for every field.
    const TSettingsSnapshot stored(host.SettingsStore());
    // The ports present now; the configured one is shown as stored, listed or not.
    ui->cboComPort->Refresh();
    ListCaptureDevices(*ui->cboAudioDevice);
    for (const TSettingEntry& entry : SettingsCatalogue) {
        if (!entry.DialogControl) {
            continue;
        }
        QWidget* control = Control(entry);
        if (auto* box = qobject_cast<QCheckBox*>(control)) {
            box->setChecked(stored.Flag(entry.Setting, EReader::Dialog));
        } else if (auto* edit = qobject_cast<QLineEdit*>(control)) {
            edit->setText(Q(stored.Text(entry.Setting, EReader::Dialog)));
        } else if (auto* port = qobject_cast<TPortComboBox*>(control)) {
            port->SetPortText(Q(stored.Text(entry.Setting, EReader::Dialog)));
        } else if (auto* combo = qobject_cast<QComboBox*>(control)) {
            ShowInCombo(*combo, Q(stored.Text(entry.Setting, EReader::Dialog)));
        }
    }
    // The port cannot be changed while it is in use; it stays readable, and
    // its tooltip gives the full path.
    if (host.PortConnected()) {
        ui->cboComPort->setEnabled(false);
    }
    // Typing can start at once: in the port box, or in the first box after it
    // while the port is in use.
    QWidget* first = ui->cboComPort->isEnabled() ? static_cast<QWidget*>(ui->cboComPort)
                                                 : ui->editLogStartMinute;
    first->setFocus(Qt::OtherFocusReason);
}

void TfrmSettings::KeepTextReadable() {
    if (keepingTextReadable) {
        return;
    }
    keepingTextReadable = true;
    // From the system's palette each time, not from the colours set last time.
    setPalette(ReadablePalette(QApplication::palette(this)));
    keepingTextReadable = false;
}

void TfrmSettings::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    // A new palette of the system (a dark theme switched on) is checked again.
    if (event->type() == QEvent::PaletteChange ||
        event->type() == QEvent::ApplicationPaletteChange) {
        KeepTextReadable();
    }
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
        // A value that can never work is refused like a missing directory.
        if (const QString refused = RefusedValue(); !refused.isEmpty()) {
            ShowWarningBox(this, refused);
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
    // In the catalogue's order; a refused write stops here.
    const TSettingsStore& store = host.SettingsStore();
    for (const TSettingEntry& entry : SettingsCatalogue) {
        if (!entry.DialogControl) {
            continue;
        }
        QWidget* control = Control(entry);
        if (auto* box = qobject_cast<QCheckBox*>(control)) {
            WriteFlag(store, entry.Setting, box->isChecked());
        } else if (const std::optional<QString> text = TextOf(control)) {
            WriteSetting(store, entry.Setting, text->toStdU16String());
        }
    }
}

QString TfrmSettings::RefusedValue() const {
    for (const TSettingEntry& entry : SettingsCatalogue) {
        if (!entry.DialogControl) {
            continue;
        }
        if (const std::optional<QString> text = TextOf(Control(entry))) {
            const std::u16string value = text->toStdU16String();
            if (!Validate(entry.Setting, value).Works) {
                return SettingRefusedText(entry.Setting, value);
            }
        }
    }
    return {};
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
