#pragma once
// The health trend: PC - IRIG, TFOM and CTQ over the last hour, with missing
// frames and failed checks marked. It draws from the history the main window
// keeps; it exists only while it is open, and redraws only while visible.
// It is built into the trend module, with Qt Charts (see trend_view.h).

#include "app/trend_view.h"
#include "core/trend_history.h"

#include <QWidget>
#include <functional>
#include <memory>

class QChart;
class QDateTimeAxis;
class QLineSeries;
class QScatterSeries;
class QValueAxis;

namespace Ui {
class TTrendWindow;
}

class TTrendWindow : public QWidget, public ITrendView {
    Q_OBJECT

public:
    // Asks where to save the picture; an empty answer saves nothing.
    using TPathChooser = std::function<QString(QWidget* parent)>;

    explicit TTrendWindow(const TTrendHistory& history, QWidget* parent = nullptr);
    ~TTrendWindow() override;

    QWidget* Widget() override { return this; }
    // The history changed: redraws when visible and out of date.
    void Refresh() override;
    // Writes the plot as a PNG file.
    bool SavePng(const QString& path);
    void SetPathChooser(TPathChooser chooser) { choosePath_ = std::move(chooser); }

    QChart* Chart() const { return chart_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void SaveClicked();
    void Rebuild();

    std::unique_ptr<Ui::TTrendWindow> ui;
    const TTrendHistory& history_;
    TPathChooser choosePath_;
    uint64_t shownRevision_ = 0;
    bool shownOnce_ = false;
    QChart* chart_;
    QDateTimeAxis* timeAxis_;
    QValueAxis* offsetAxis_;
    QValueAxis* codeAxis_;
    QValueAxis* markAxis_;
    QLineSeries* offset_;
    QLineSeries* tfom_;
    QLineSeries* ctq_;
    QScatterSeries* missing_;
    QScatterSeries* failed_;
};
