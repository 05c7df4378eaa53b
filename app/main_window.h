#pragma once
// The main window: shows the decoded fields and forwards the user's commands.
// The work itself is done by TMonitorSession; the port is a TComPort.

#include "app/trend_window.h"
#include "core/monitor_session.h"
#include "core/trend_history.h"
#include "metrics/metrics_endpoint.h"
#include "metrics/metrics_text.h"
#include "serial/com_port.h"
#include "settings/dialog/settings_host.h"

#include <QMainWindow>
#include <QPointer>
#include <QTimer>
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
    const TSettingsStore& SettingsStore() const override { return session_.Store(); }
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
    void ReceiveBytes(std::string_view bytes);
    void ApplyFonts();
    void ApplyShortcuts();
    void ColourNotice();
    void ServeMetrics();
    QMargins FrameMargins() const;

    std::unique_ptr<Ui::TfrmMain> ui;
    TComPort ComPort1;
    TMonitorSession session_;
    QTimer tmrFileNameChange;
    bool activated_ = false;
    QString packetNotice_;
    // Why the last open the user asked for failed; cleared once the port opens.
    QString openFailureNotice_;
    TStatusPanel* statusPanel_ = nullptr;
    // Filled on every frame; drawn only while the trend window is open.
    TTrendHistory trendHistory_;
    QPointer<TTrendWindow> trendWindow_;
    // Prometheus metrics of this window's session, while Metrics Address is set.
    TMetricsEndpoint metrics_;
    TMetricsLabels metricsLabels_;
    int64_t startedNs_ = 0;
    QString metricsNotice_;
};
