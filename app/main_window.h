#pragma once
// The main window: shows the decoded fields and forwards the user's commands.
// The work itself is done by TMonitorCore; the window words what it reports.

#include "app/trend_window.h"
#include "core/monitor_core.h"
#include "core/trend_history.h"
#include "metrics/monitor_metrics.h"
#include "settings/dialog/settings_host.h"

#include <QMainWindow>
#include <QPointer>
#include <memory>

namespace Ui {
class TfrmMain;
}
class TStatusPanel;

class TfrmMain : public QMainWindow, public ISettingsHost {
    Q_OBJECT

public:
    explicit TfrmMain(QWidget* parent = nullptr, TSettingsStore store = {},
                      TLogClock clock = GetLogTime);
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
    QMargins FrameMargins() const;

    std::unique_ptr<Ui::TfrmMain> ui;
    TMonitorCore core_;
    bool activated_ = false;
    // Why the last open the user asked for failed; cleared once the port opens.
    QString openFailureNotice_;
    TStatusPanel* statusPanel_ = nullptr;
    // Filled on every frame; drawn only while the trend window is open.
    TTrendHistory trendHistory_;
    QPointer<TTrendWindow> trendWindow_;
    // Prometheus metrics of this window's monitor, while Metrics Address is set.
    TMonitorMetrics metrics_{core_};
    QString metricsNotice_;
};
