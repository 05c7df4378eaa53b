#include "app/main_window.h"

#include "app/status_colours.h"
#include "app/status_panel.h"
#include "app/status_wording.h"
#include "app/str_to_int.h"
#include "app/trend_view.h"
#include "gui/core_text.h"
#include "gui/handler_boundary.h"
#include "gui/window_words.h"
#include "serial/port_list.h"
#include "settings/dialog/settings_dialog.h"
#include "settings/setting_values.h"
#include "settings/typed_settings.h"
#include "ui_main_window.h"

#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QMessageBox>
#include <QRegularExpression>
#include <QScreen>
#include <QUrl>
#include <algorithm>

namespace {

// An error the core reports, as the handler boundary words one.
QString ErrorText(const std::string& error) {
    return error.empty() ? QStringLiteral("Unexpected error") : QString::fromStdString(error);
}

// Tahoma and Consolas where installed, else the closest installed faces.
const QStringList FormFonts = {"Tahoma", "Liberation Sans", "DejaVu Sans"};
const QStringList ValueFonts = {"Consolas", "Inconsolata", "Liberation Mono", "DejaVu Sans Mono"};

// The faces of `wanted` that are installed, in order; all of them when none
// is, for Qt to find the closest. Asked for a face that is not installed, Qt
// first works out that face's substitutes: a millisecond of the start for
// Tahoma and Consolas, where the list of installed faces comes with the font
// database that the window loads anyway.
QStringList InstalledFaces(const QStringList& wanted) {
    const QStringList families = QFontDatabase::families();
    QStringList installed;
    for (const QString& face : wanted) {
        if (families.contains(face)) {
            installed << face;
        }
    }
    return installed.isEmpty() ? wanted : installed;
}

// Least room between two captions of the caption row.
constexpr int CaptionGap = 2;

// The platform's standard keys for an action, then the ones people know from
// other programs, each once.
void SetShortcuts(QAction* action, QKeySequence::StandardKey standard,
                  std::initializer_list<QKeySequence> usual) {
    QList<QKeySequence> keys = QKeySequence::keyBindings(standard);
    for (const QKeySequence& key : usual) {
        if (!keys.contains(key)) {
            keys << key;
        }
    }
    action->setShortcuts(keys);
}

// A settings file that gives only the defaults, or is far too large: the
// window runs on what it read, and says so.
QString SettingsFileText(const TSettingsFileState& file, const std::filesystem::path& path) {
    const QString name = QString::fromStdString(path.string());
    if (file.HoldsNoSettings()) {
        return QObject::tr("The settings file %1 holds no settings: the defaults are used.")
            .arg(name);
    }
    if (file.TooLarge()) {
        return QObject::tr("The settings file %1 is larger than 1 MiB (%2 bytes): it holds far "
                           "more than settings.")
            .arg(name, QString::number(file.Bytes));
    }
    return {};
}

} // namespace

TfrmMain::TfrmMain(QWidget* parent, TSettingsStore store, TLogClock clock,
                   std::vector<std::filesystem::path> moduleFolders)
    : QMainWindow(parent), ui(std::make_unique<Ui::TfrmMain>()),
      core_(std::move(store), std::move(clock), this),
      trendModule_(IRIGMON_TREND_MODULE, moduleFolders),
      watchingSinceNs_(SystemArrivalTime().MonotonicNs),
      metricsModule_(IRIGMON_METRICS_MODULE, std::move(moduleFolders)) {
    ui->setupUi(this);
    ApplyFonts();
    ApplyShortcuts();
    ColourNotice();
    statusPanel_ = new TStatusPanel(ui->centralWidget, this);
    setStatusBar(statusPanel_);
    resize(588, 309 + ui->MainMenu1->sizeHint().height() + statusPanel_->sizeHint().height());

    // Every handler runs inside the handler boundary.
    const auto guarded = [this](void (TfrmMain::*handler)()) {
        return [this, handler] {
            RunHandler(this, [this, handler] { (this->*handler)(); });
        };
    };
    connect(ui->btnStart, &QPushButton::clicked, this, guarded(&TfrmMain::btnStartClick));
    connect(ui->Settings1, &QAction::triggered, this, guarded(&TfrmMain::Settings1Click));
    connect(ui->Startmonitoring1, &QAction::triggered, this,
            guarded(&TfrmMain::Startmonitoring1Click));
    connect(ui->Stopmonitoring1, &QAction::triggered, this,
            guarded(&TfrmMain::Stopmonitoring1Click));
    connect(ui->ToggleMonitoring1, &QAction::triggered, this, guarded(&TfrmMain::btnStartClick));
    connect(ui->OpenLogFolder1, &QAction::triggered, this, guarded(&TfrmMain::OpenLogFolder1Click));
    connect(ui->Exit1, &QAction::triggered, this, &QWidget::close);
    connect(ui->About1, &QAction::triggered, this, guarded(&TfrmMain::About1Click));
    connect(ui->HealthTrend1, &QAction::triggered, this, guarded(&TfrmMain::HealthTrend1Click));

    // What the core reports, shown as it comes; an error in showing it
    // reaches the core's own boundary, which reports it in turn.
    connect(&core_, &TMonitorCore::frameShown, this, &TfrmMain::ShowFrame);
    connect(&core_, &TMonitorCore::frameChecked, this, &TfrmMain::ShowVerdict);
    connect(&core_, &TMonitorCore::stateChanged, this, &TfrmMain::ShowState);
    connect(&core_, &TMonitorCore::openFailed, this, &TfrmMain::ShowOpenFailure);
    // A packet handled here must never open a box: boxes keep receiving and
    // would pile up. What goes wrong is shown in the notice line instead.
    connect(&core_, &TMonitorCore::packetFailed, this, &TfrmMain::ShowState);
    connect(&core_, &TMonitorCore::tickFailed, this,
            [this](const std::string& error) { ShowErrorBox(this, ErrorText(error)); });
    connect(&core_, &TMonitorCore::ticked, this, guarded(&TfrmMain::tmrFileNameChangeTimer));
    ShowState();
}

TfrmMain::~TfrmMain() = default;

void TfrmMain::ApplyFonts() {
    QFont formFont = font();
    formFont.setFamilies(InstalledFaces(FormFonts));
    formFont.setPointSize(8);
    setFont(formFont);
    const QStringList valueFaces = InstalledFaces(ValueFonts);
    for (QLabel* value : {ui->lblYear, ui->lblDay, ui->lblTime, ui->lblLSP, ui->lblLS, ui->lblDSP,
                          ui->lblDST, ui->lblTZS, ui->lblTZOffset, ui->lblTZ30M, ui->lblTFOM,
                          ui->lblParity, ui->lblCTQ, ui->lblSBS}) {
        QFont valueFont = value->font();
        valueFont.setFamilies(valueFaces);
        valueFont.setStyleHint(QFont::Monospace);
        valueFont.setPointSize(14);
        value->setFont(valueFont);
    }
    // Caption labels are as wide as their text. Where the installed face is
    // wider than the designed one, a caption moves right just far enough to
    // keep clear of the one before it.
    QList<QLabel*> captions =
        ui->centralWidget->findChildren<QLabel*>(QRegularExpression(QStringLiteral("^Label\\d+$")));
    std::ranges::sort(captions, {}, [](const QLabel* caption) { return caption->x(); });
    int clearFrom = 0;
    for (QLabel* caption : captions) {
        caption->adjustSize();
        caption->setGeometry(std::max(caption->x(), clearFrom), caption->y(), caption->width(), 13);
        clearFrom = caption->geometry().right() + 1 + CaptionGap;
    }
}

void TfrmMain::ApplyShortcuts() {
    SetShortcuts(ui->ToggleMonitoring1, QKeySequence::Refresh,
                 {QKeySequence(Qt::Key_F5), QKeySequence(Qt::CTRL | Qt::Key_R)});
    SetShortcuts(ui->Settings1, QKeySequence::Preferences,
                 {QKeySequence(Qt::CTRL | Qt::Key_Comma)});
    SetShortcuts(ui->Exit1, QKeySequence::Quit, {QKeySequence(Qt::CTRL | Qt::Key_Q)});
    ui->btnStart->setToolTip(tr("Start or stop monitoring (%1)")
                                 .arg(QKeySequence::listToString(ui->ToggleMonitoring1->shortcuts(),
                                                                 QKeySequence::NativeText)
                                          .replace(QStringLiteral("; "), tr(" or "))));
}

void TfrmMain::ColourNotice() {
    // Red that reads on the palette's background, light or dark.
    SetTextTone(*ui->lblNotice, EStatusTone::Error, palette());
}

void TfrmMain::changeEvent(QEvent* event) {
    if (event->type() == QEvent::PaletteChange) {
        ColourNotice();
    }
    QMainWindow::changeEvent(event);
}

QString TfrmMain::LogFolder() const {
    // The folder the logs go to now; before the settings are first applied,
    // the one they will go to.
    const QString folder =
        Q(activated_ ? core_.Applied().DataDirectory
                     : ReadSetting(core_.Store(), ESetting::DataDirectory, EReader::Program));
    // A log's name is this text followed by the file's own name, so its
    // folder is the text up to the last "/", from the working folder.
    const QString upToSlash = folder.left(folder.lastIndexOf(QLatin1Char('/')) + 1);
    return QDir::cleanPath(QDir::current().absoluteFilePath(upToSlash));
}

bool TfrmMain::PortConnected() const {
    return core_.PortConnected();
}

QList<TPortChoice> TfrmMain::PortNames() const {
    QList<TPortChoice> choices;
    for (const TSerialPortEntry& port : ListSerialPorts()) {
        choices.append({port.Path, port.DisplayText, port.ToolTip});
    }
    return choices;
}

void TfrmMain::LoadSettings() {
    QString reopenFailure;
    if (!core_.ApplySettings()) {
        // The port could not be opened under its new name: said at once,
        // while what stands in the way is still there.
        const TPortStatus port = core_.Port();
        reopenFailure = tr("Unable to open com port (Error: %1). %2")
                            .arg(QString::number(port.OpenFailure.Errno), OpenFailureText(port));
    }
    ServeMetrics();
    if (!reopenFailure.isEmpty()) {
        // Raised, so that the settings dialog shows it and stays open.
        throw std::runtime_error(reopenFailure.toStdString());
    }
}

void TfrmMain::ServeMetrics() {
    if (!metrics_) {
        // Qt Network is loaded only once an address asks for metrics; until
        // then there is nothing to stop. The settings were just applied.
        if (!ParseMetricsAddress(core_.Applied().MetricsAddress).Address) {
            ShowMetricsNotice({});
            return;
        }
        const auto make = metricsModule_.Function<TMakeWindowMetrics>(MakeWindowMetricsFunction);
        if (!make) {
            ShowMetricsNotice(
                MetricsFailureText(ModuleFailureText(*metricsModule_.Failure()).toStdString()));
            return;
        }
        metrics_.reset(make(core_, watchingSinceNs_));
    }
    const IWindowMetrics::TChange change = metrics_->Serve();
    if (change.Kind != IWindowMetrics::EChange::Unchanged) {
        ShowMetricsNotice(change.Kind == IWindowMetrics::EChange::Failed
                              ? MetricsFailureText(change.Text)
                              : QString());
    }
}

void TfrmMain::ShowMetricsNotice(const QString& notice) {
    if (notice != metricsNotice_) {
        metricsNotice_ = notice;
        ShowState();
    }
}

bool TfrmMain::event(QEvent* event) {
    // The settings are applied once per run, when the shown window first
    // becomes active; later activations (back from a box or the dialog) don't.
    if (event->type() == QEvent::WindowActivate && !activated_) {
        activated_ = true;
        QMetaObject::invokeMethod(
            this, [this] { RunHandler(this, [this] { FormActivate(); }); }, Qt::QueuedConnection);
    }
    return QMainWindow::event(event);
}

QMargins TfrmMain::FrameMargins() const {
    const QRect outer = frameGeometry();
    const QRect inner = geometry();
    return {inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
            outer.bottom() - inner.bottom()};
}

void TfrmMain::FormActivate() {
    const TSettingsStore& store = core_.Store();
    if (RememberWindowPosition(store)) {
        // Each value is applied before the next is converted: a bad one stops here.
        const TStoredGeometry stored = ReadWindowGeometry(store);
        const QMargins frame = FrameMargins();
        // Stored values are brought within reach of the screen before any
        // arithmetic: an extreme one would overflow, or ask for a window of
        // billions of pixels.
        const QRect area = screen()->availableGeometry();
        const auto within = [](int value, int low, int high) {
            return std::clamp(value, low, std::max(low, high));
        };
        move(pos().x(), within(StrToInt(stored.Top), area.top() - area.height(), area.bottom()));
        move(within(StrToInt(stored.Left), area.left() - area.width(), area.right()), pos().y());
        resize(within(StrToInt(stored.Width), 0, area.width()) - frame.left() - frame.right(),
               height());
        resize(width(),
               within(StrToInt(stored.Height), 0, area.height()) - frame.top() - frame.bottom());
    }
    LoadSettings();
}

void TfrmMain::closeEvent(QCloseEvent* event) {
    RunHandler(this, [this] { FormClose(); });
    // The window closes even when storing its geometry failed: the error was shown.
    event->accept();
}

void TfrmMain::FormClose() {
    const QString unwritten = UnwrittenLinesText(core_.Shutdown());
    if (!unwritten.isEmpty()) {
        ShowErrorBox(this, unwritten);
    }
    const TSettingsStore& store = core_.Store();
    if (!RememberWindowPosition(store)) {
        return;
    }
    // A minimised window stores where it stood before; a maximised one its maximised frame.
    const QMargins frame = FrameMargins();
    const QRect outer = isMinimized() ? normalGeometry().marginsAdded(frame) : frameGeometry();
    WriteWindowGeometry(store, outer.top(), outer.left(), outer.width(), outer.height());
}

void TfrmMain::btnStartClick() {
    core_.Toggle();
}

void TfrmMain::Startmonitoring1Click() {
    core_.Start();
}

void TfrmMain::Stopmonitoring1Click() {
    core_.Stop();
}

void TfrmMain::tmrFileNameChangeTimer() {
    // The core's tick has rotated the logs and tried the port; the last
    // frame ages, and the sound card's signal shows as last read.
    statusPanel_->Tick();
    statusPanel_->ShowSignal(core_.Audio());
}

void TfrmMain::Settings1Click() {
    ShowSettingsDialog(this, *this);
}

void TfrmMain::About1Click() {
    QString text = tr("irigmon %1\nIRIG-B time-code monitor\n\nSettings file: %2\nLog folder: %3")
                       .arg(QStringLiteral(IRIGMON_VERSION),
                            QDir::cleanPath(QString::fromStdString(core_.Store().Path().string())),
                            LogFolder());
    if (const std::string served = metrics_ ? metrics_->ServedAt() : std::string();
        !served.empty()) {
        text += tr("\nMetrics: http://%1/metrics").arg(QString::fromStdString(served));
    }
    QMessageBox::about(this, tr("About irigmon"), text);
}

void TfrmMain::OpenLogFolder1Click() {
    const QString folder = LogFolder();
    if (!QFileInfo(folder).isDir()) {
        ShowWarningBox(this, tr("The log folder %1 does not exist.").arg(folder));
        return;
    }
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(folder))) {
        ShowWarningBox(this, tr("No file manager could show the log folder %1.").arg(folder));
    }
}

void TfrmMain::HealthTrend1Click() {
    // Made when asked for and gone when closed: a closed trend costs nothing.
    // Qt Charts comes with the trend module, the first time.
    if (!trendWindow_) {
        const auto make = trendModule_.Function<TMakeTrendView>(MakeTrendViewFunction);
        if (!make) {
            ShowWarningBox(this, tr("The health trend cannot be shown: %1.")
                                     .arg(ModuleFailureText(*trendModule_.Failure())));
            return;
        }
        ITrendView* view = make(trendHistory_, this);
        trendWindow_ = view->Widget();
        trendWindow_->setAttribute(Qt::WA_DeleteOnClose);
        // The trend follows the frames as often as the panel shows them.
        connect(statusPanel_, &TStatusPanel::painted, trendWindow_, [view] { view->Refresh(); });
    }
    trendWindow_->show();
    trendWindow_->raise();
    trendWindow_->activateWindow();
}

void TfrmMain::ShowVerdict(const THealthVerdict& verdict) {
    if (const std::optional<TTrendPoint> point = TrendPointOf(verdict)) {
        trendHistory_.Add(*point);
    }
    statusPanel_->ShowFrame(verdict, core_.Health());
}

void TfrmMain::ShowFrame(const TDisplayTexts& texts) {
    statusPanel_->ShowValues(texts);
}

void TfrmMain::ShowOpenFailure(const TPortStatus& status) {
    // Looked into at once, while what stands in the way is still there.
    openFailureNotice_ = OpenFailureText(status);
    ShowState();
    ShowWarningBox(this, status.Input == EInput::Audio ? tr("Can not open sound card!")
                                                       : QStringLiteral("Can not open port!"));
}

void TfrmMain::ShowState() {
    // The caption says what a press does; the menu offers only what would do something.
    const TPortStatus port = core_.Port();
    const bool open = port.State == EPortState::Open;
    ui->btnStart->setText(open ? tr("Stop") : tr("Start"));
    ui->Startmonitoring1->setEnabled(core_.CanStart());
    ui->Stopmonitoring1->setEnabled(core_.CanStop());
    statusPanel_->ShowInput(port.Input, AudioInputOf(core_.Applied()));
    statusPanel_->ShowPort(port);
    if (open) {
        openFailureNotice_.clear();
    }
    const std::optional<std::string>& packetError = core_.PacketError();
    // A port that never opened is tried again too; say so after why it failed.
    const QString retry = OpenRetryText(port);
    const QString openFailure =
        openFailureNotice_.isEmpty() || retry.isEmpty() || port.State == EPortState::ClosedByFault
            ? openFailureNotice_
            : openFailureNotice_ + QLatin1Char(' ') + retry;
    QStringList lines;
    for (const QString& line :
         {PortFaultText(port), openFailure,
          packetError ? PacketFailureText(ErrorText(*packetError)) : QString(),
          LogHealthText(core_.LogHealth()), metricsNotice_,
          SettingsFileText(core_.SettingsFile(), core_.Store().Path())}) {
        if (!line.isEmpty()) {
            lines << line;
        }
    }
    lines << SettingProblemsText(core_.SettingProblems());
    ui->lblNotice->setText(lines.join(QLatin1Char('\n')));
}
