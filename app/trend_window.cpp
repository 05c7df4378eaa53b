#include "app/trend_window.h"

#include "app/health_wording.h"
#include "app/status_colours.h"
#include "gui/handler_boundary.h"
#include "ui_trend_window.h"

#include <QChart>
#include <QDateTime>
#include <QDateTimeAxis>
#include <QFileDialog>
#include <QLineSeries>
#include <QScatterSeries>
#include <QValueAxis>
#include <algorithm>
#include <limits>
#include <type_traits>

namespace {

constexpr double NanosPerMs = 1e6;
// The marks sit in a band above the lines, on an axis of their own.
constexpr double MissingRow = 0.97;
constexpr double FailedRow = 0.93;
constexpr qint64 MinimumShownMs = 5 * 60'000;

QString ChooseSavePath(QWidget* parent) {
    return QFileDialog::getSaveFileName(parent, TTrendWindow::tr("Save the health trend"),
                                        QStringLiteral("health-trend.png"),
                                        TTrendWindow::tr("PNG images (*.png)"));
}

QLineSeries* AddLine(QChart* chart, const QString& name, QAbstractAxis* x, QAbstractAxis* y) {
    auto* series = new QLineSeries(chart);
    series->setName(name);
    chart->addSeries(series);
    series->attachAxis(x);
    series->attachAxis(y);
    return series;
}

QScatterSeries* AddMarks(QChart* chart, const QString& name, QScatterSeries::MarkerShape shape,
                         const QColor& colour, QAbstractAxis* x, QAbstractAxis* y) {
    auto* series = new QScatterSeries(chart);
    series->setName(name);
    series->setMarkerShape(shape);
    series->setMarkerSize(7);
    series->setColor(colour);
    series->setBorderColor(colour);
    chart->addSeries(series);
    series->attachAxis(x);
    series->attachAxis(y);
    return series;
}

} // namespace

TTrendWindow::TTrendWindow(const TTrendHistory& history, QWidget* parent)
    : QWidget(parent, Qt::Window), ui(std::make_unique<Ui::TTrendWindow>()), history_(history),
      choosePath_(ChooseSavePath), chart_(new QChart) {
    ui->setupUi(this);
    connect(ui->btnSavePng, &QPushButton::clicked, this,
            [this] { RunHandler(this, [this] { SaveClicked(); }); });

    const QPalette colours = palette();
    chart_->setTheme(colours.color(QPalette::Window).lightness() < 128 ? QChart::ChartThemeDark
                                                                       : QChart::ChartThemeLight);
    chart_->legend()->setAlignment(Qt::AlignBottom);
    chart_->setMargins({4, 4, 4, 4});

    timeAxis_ = new QDateTimeAxis(chart_);
    timeAxis_->setFormat(QStringLiteral("HH:mm"));
    timeAxis_->setTickCount(7);
    timeAxis_->setTitleText(tr("PC time"));
    chart_->addAxis(timeAxis_, Qt::AlignBottom);

    offsetAxis_ = new QValueAxis(chart_);
    offsetAxis_->setTitleText(tr("PC \u2212 IRIG (ms)"));
    chart_->addAxis(offsetAxis_, Qt::AlignLeft);

    codeAxis_ = new QValueAxis(chart_);
    codeAxis_->setRange(0, 15);
    codeAxis_->setTickCount(6);
    codeAxis_->setLabelFormat(QStringLiteral("%d"));
    codeAxis_->setTitleText(tr("Quality code"));
    chart_->addAxis(codeAxis_, Qt::AlignRight);

    markAxis_ = new QValueAxis(chart_);
    markAxis_->setRange(0, 1);
    chart_->addAxis(markAxis_, Qt::AlignRight);
    markAxis_->setVisible(false);

    offset_ = AddLine(chart_, tr("PC \u2212 IRIG (ms)"), timeAxis_, offsetAxis_);
    tfom_ = AddLine(chart_, tr("TFOM"), timeAxis_, codeAxis_);
    ctq_ = AddLine(chart_, tr("CTQ"), timeAxis_, codeAxis_);
    missing_ = AddMarks(chart_, tr("Missing frames"), QScatterSeries::MarkerShapeRectangle,
                        StatusToneColour(EStatusTone::Warning, colours), timeAxis_, markAxis_);
    failed_ = AddMarks(chart_, tr("Failed checks"), QScatterSeries::MarkerShapeCircle,
                       StatusToneColour(EStatusTone::Error, colours), timeAxis_, markAxis_);

    ui->chartView->setChart(chart_);
    ui->chartView->setRenderHint(QPainter::Antialiasing);
}

TTrendWindow::~TTrendWindow() = default;

void TTrendWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!shownOnce_) {
        shownOnce_ = true;
        Rebuild();
        return;
    }
    Refresh();
}

void TTrendWindow::Refresh() {
    if (isVisible() && history_.Revision() != shownRevision_) {
        Rebuild();
    }
}

void TTrendWindow::Rebuild() {
    shownRevision_ = history_.Revision();
    QList<QPointF> offsets;
    QList<QPointF> tfoms;
    QList<QPointF> ctqs;
    QList<QPointF> missing;
    QList<QPointF> failed;
    const auto size = static_cast<qsizetype>(history_.Size());
    offsets.reserve(size);
    tfoms.reserve(size);
    ctqs.reserve(size);
    double low = std::numeric_limits<double>::infinity();
    double high = -low;
    for (size_t i = 0; i < history_.Size(); ++i) {
        const TTrendPoint& point = history_[i];
        const double x = static_cast<double>(point.RealtimeNs) / NanosPerMs;
        if (point.PcMinusIrigNs) {
            const double ms = static_cast<double>(*point.PcMinusIrigNs) / NanosPerMs;
            offsets.append({x, ms});
            low = std::min(low, ms);
            high = std::max(high, ms);
        }
        tfoms.append({x, static_cast<double>(point.Tfom)});
        ctqs.append({x, static_cast<double>(point.Ctq)});
        if (point.MissingBefore > 0) {
            missing.append({x, MissingRow});
        }
        if (point.ChecksFailed) {
            failed.append({x, FailedRow});
        }
    }
    offset_->replace(offsets);
    tfom_->replace(tfoms);
    ctq_->replace(ctqs);
    missing_->replace(missing);
    failed_->replace(failed);

    // The hour up to the newest point; while there is less than that, the
    // points there are, and at least a few minutes.
    const qint64 endMs = history_.Empty()
                             ? QDateTime::currentMSecsSinceEpoch()
                             : static_cast<qint64>(history_.Newest().RealtimeNs / 1'000'000);
    const qint64 spanMs = history_.SpanNs() / 1'000'000;
    const qint64 heldMs =
        history_.Empty() ? 0 : endMs - static_cast<qint64>(history_[0].RealtimeNs / 1'000'000);
    const qint64 shownMs = std::clamp(heldMs, std::min(MinimumShownMs, spanMs), spanMs);
    timeAxis_->setRange(QDateTime::fromMSecsSinceEpoch(endMs - shownMs),
                        QDateTime::fromMSecsSinceEpoch(endMs));
    timeAxis_->setFormat(shownMs > 10 * 60'000 ? QStringLiteral("HH:mm")
                                               : QStringLiteral("HH:mm:ss"));
    if (low > high) {
        offsetAxis_->setRange(-1, 1);
    } else {
        // Room above and below, at least half a millisecond, so that a steady
        // line does not sit on the frame.
        const double pad = std::max((high - low) * 0.1, 0.5);
        offsetAxis_->setRange(low - pad, high + pad);
        offsetAxis_->applyNiceNumbers();
    }
    ui->lblSummary->setText(TrendSummaryText(history_.Size()));
}

bool TTrendWindow::SavePng(const QString& path) {
    return ui->chartView->grab().save(path, "PNG");
}

void TTrendWindow::SaveClicked() {
    const QString path = choosePath_(this);
    if (path.isEmpty()) {
        return;
    }
    if (!SavePng(path)) {
        ShowWarningBox(this, TrendSaveFailedText(path));
    }
}

// The trend module's functions, which the main window looks up by name.
extern "C" {

const char* IrigmonModuleVersion() {
    return IRIGMON_VERSION;
}

ITrendView* IrigmonMakeTrendView(const TTrendHistory& history, QWidget* parent) {
    return new TTrendWindow(history, parent);
}
}

static_assert(std::is_same_v<decltype(&IrigmonMakeTrendView), TMakeTrendView>);
