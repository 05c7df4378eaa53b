#pragma once
// The main window: shows the decoded fields and forwards the user's commands.
// The work itself is done by TMonitorCore; the window words what it reports.

#include "app/window_metrics.h"
#include "app/window_module.h"
#include "core/monitor_core.h"
#include "core/trend_history.h"
#include "settings/dialog/settings_host.h"

#include <QMainWindow>
#include <QPointer>
#include <filesystem>
#include <memory>
#include <vector>

namespace Ui {
class TfrmMain;
}
class TStatusPanel;

class TfrmMain : public QMainWindow, public ISettingsHost {
    Q_OBJECT

public:
    // The trend and the metrics modules are looked for in `moduleFolders`.
    explicit TfrmMain(QWidget* parent = nullptr, TSettingsStore store = {},
                      TLogClock clock = GetLogTime,
                      std::vector<std::filesystem::path> moduleFolders = ModuleFolders());
    ~TfrmMain() override;

    // ISettingsHost
    bool PortConnected() const override;
    void LoadSettings() override;
    const TSettingsStore& SettingsStore() const override { return core_.Store(); }
    QList<TPortChoice> PortNames() const override;

    // Handlers; each runs inside the handler boundary when called by Qt.
    void FormActivate();
    void FormClose();
    void btnStartClick();
    void Startmonitoring1Click();
    void Stopmonitoring1Click();
    void tmrFileNameChangeTimer();
    void Settings1Click();
    void About1Click();
    void HealthTrend1Click();
    void OpenLogFolder1Click();
    // The absolute folder the logs go to.
    QString LogFolder() const;

protected:
    bool event(QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void ShowFrame(const TDisplayTexts& texts);
    void ShowState();
    void ShowVerdict(const THealthVerdict& verdict);
    void ShowOpenFailure(const TPortStatus& status);
    void ApplyFonts();
    void ApplyShortcuts();
    void ColourNotice();
    void ServeMetrics();
    void ShowMetricsNotice(const QString& notice);
    QMargins FrameMargins() const;

    std::unique_ptr<Ui::TfrmMain> ui;
    TMonitorCore core_;
    bool activated_ = false;
    // Why the last open the user asked for failed; cleared once the port opens.
    QString openFailureNotice_;
    TStatusPanel* statusPanel_ = nullptr;
    // Filled on every frame; drawn only while the trend window is open.
    TTrendHistory trendHistory_;
    TWindowModule trendModule_;
    QPointer<QWidget> trendWindow_;
    // Prometheus metrics of this window's monitor, made once Metrics Address
    // is first set; before the first frame their frame age counts from here.
    int64_t watchingSinceNs_;
    TWindowModule metricsModule_;
    std::unique_ptr<IWindowMetrics> metrics_;
    QString metricsNotice_;
};
