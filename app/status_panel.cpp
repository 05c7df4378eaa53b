#include "app/status_panel.h"

#include "app/health_wording.h"
#include "app/priority_row.h"
#include "app/status_wording.h"

#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <chrono>

namespace {

// Room between the window's edge and the first and last pieces.
constexpr int PieceMargin = 4;

int64_t SteadyNowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

EStatusTone ToneOf(EQualityLevel level) {
    switch (level) {
    case EQualityLevel::Good:
        return EStatusTone::Good;
    case EQualityLevel::Degraded:
        return EStatusTone::Warning;
    case EQualityLevel::Bad:
        break;
    }
    return EStatusTone::Error;
}

EStatusTone ToneOfAge(std::optional<int64_t> ageNs) {
    if (!ageNs || *ageNs <= TStatusPanel::StaleAfterNs) {
        return EStatusTone::Plain;
    }
    return *ageNs >= SilenceAfterNs ? EStatusTone::Error : EStatusTone::Warning;
}

} // namespace

TStatusPanel::TStatusPanel(QWidget* form, QWidget* parent)
    : QStatusBar(parent), fields_(form), now_(SteadyNowNs) {
    setObjectName(QStringLiteral("StatusBar1"));
    // The window's edges resize it; a grip would only take room from the pieces.
    setSizeGripEnabled(false);
    auto* row = new QWidget(this);
    row_ = new TPriorityRowLayout(row);
    row_->setContentsMargins(PieceMargin, 0, PieceMargin, 0);
    // The ranks: what stays readable longest when the window is narrow.
    connection_ = AddPiece("lblConnection", 5);
    age_ = AddPiece("lblFrameAge", 4);
    age_->setToolTip(FrameAgeToolTip(StaleAfterNs));
    qualityMark_ = new QLabel(row);
    qualityMark_->setObjectName(QStringLiteral("lblQualityMark"));
    row_->AddWidget(qualityMark_, 6);
    quality_ = AddPiece("lblQuality", 2);
    offset_ = AddPiece("lblOffset", 1);
    counters_ = AddPiece("lblCounters", 0);
    parity_ = AddPiece("lblDeviceParity", 3);
    offsetSign_ = AddPiece("lblDeviceOffsetSign", 3);
    qualityMark_->hide();
    parity_->hide();
    offsetSign_->hide();
    offset_->setText(OffsetText({}));
    counters_->setText(CountersText({}));
    counters_->setToolTip(CountersToolTip({}, {}));
    ShowPort({});
    Recolour();
    // Added once its texts are in: the bar takes its height from the row as it is now.
    addWidget(row, 1);
}

QLabel* TStatusPanel::AddPiece(const char* name, int rank) {
    auto* label = new TElidedLabel(row_->parentWidget());
    label->setObjectName(QString::fromLatin1(name));
    label->setTextFormat(Qt::PlainText);
    row_->AddWidget(label, rank);
    return label;
}

void TStatusPanel::ShowPort(const TPortStatus& status) {
    portOpen_ = status.State == EPortState::Open;
    connection_->setText(PortStateText(status));
    const QString fault = PortFaultText(status);
    connection_->setToolTip(fault.isEmpty() ? connection_->text() : fault);
    connectionTone_ = status.State == EPortState::ClosedByFault ? EStatusTone::Error
                      : portOpen_                               ? EStatusTone::Good
                                                                : EStatusTone::Plain;
    Colour(connection_, connectionTone_);
    ShowAge();
}

void TStatusPanel::ShowFrame(const THealthVerdict& verdict, const THealthMonitor& health) {
    lastFrameNs_ = now_();
    fields_.ShowChecks(verdict);

    // A frame cut by the port's opening has its quality bits in unknown
    // places: the quality stays as the last whole frame told it.
    if (!verdict.CutByStart) {
        const EStatusTone qualityTone = ToneOf(verdict.Quality);
        if (qualityTone != qualityTone_) {
            qualityTone_ = qualityTone;
            PaintQualityMark();
        }
        quality_->setText(QualityText(verdict));
        const QString qualityTip = QualityToolTip(verdict);
        quality_->setToolTip(qualityTip);
        qualityMark_->setToolTip(qualityTip);
        qualityMark_->show();
    }

    const TOffsetSummary offsets = health.OffsetStatistics();
    offset_->setText(OffsetText(offsets));
    offset_->setToolTip(OffsetToolTip(offsets, health.Settings().LatencyCorrectionMs));

    counters_->setText(CountersText(health.SinceStart()));
    counters_->setToolTip(CountersToolTip(health.SinceStart(), health.ThisHour()));

    // Only a frame whose shape could be read tells the device's parity sense.
    if (verdict.ObservedParity != EObservedParity::Unknown) {
        const EParitySense configured = health.Settings().Parity;
        parity_->setText(ParityMismatchText(configured, verdict.ObservedParity));
        parity_->setToolTip(ParityMismatchToolTip(configured, verdict.ObservedParity));
        parity_->setVisible(!parity_->text().isEmpty());
    }
    // As the last frame that could tell it: one with an offset and a trusted time.
    const EOffsetSign configured = health.Settings().OffsetSign;
    const std::optional<EOffsetSign> seen = health.OffsetSignSeen();
    offsetSign_->setText(OffsetSignMismatchText(configured, seen));
    offsetSign_->setToolTip(OffsetSignMismatchToolTip(configured, seen));
    offsetSign_->setVisible(!offsetSign_->text().isEmpty());
    ShowAge();
}

void TStatusPanel::Tick() {
    ShowAge();
}

void TStatusPanel::ShowAge() {
    std::optional<int64_t> ageNs;
    if (lastFrameNs_) {
        ageNs = now_() - *lastFrameNs_;
    }
    age_->setText(FrameAgeText(ageNs));
    const EStatusTone tone = ToneOfAge(ageNs);
    if (tone != ageTone_) {
        ageTone_ = tone;
        Colour(age_, tone);
    }
    fields_.SetDimmed(!portOpen_ || !ageNs || *ageNs > StaleAfterNs);
}

void TStatusPanel::Colour(QLabel* label, EStatusTone tone) {
    SetTextTone(*label, tone, palette());
}

void TStatusPanel::Recolour() {
    Colour(connection_, connectionTone_);
    Colour(age_, ageTone_);
    Colour(parity_, EStatusTone::Warning);
    Colour(offsetSign_, EStatusTone::Warning);
    PaintQualityMark();
}

void TStatusPanel::PaintQualityMark() {
    if (!qualityTone_) {
        return;
    }
    // A round mark a little smaller than a capital letter, sharp on dense screens.
    const int side = fontMetrics().ascent() * 3 / 4;
    const qreal ratio = devicePixelRatioF();
    QPixmap mark(QSize(side, side) * ratio);
    mark.setDevicePixelRatio(ratio);
    mark.fill(Qt::transparent);
    QPainter painter(&mark);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(StatusToneColour(*qualityTone_, palette()));
    painter.drawEllipse(QRectF(0, 0, side, side));
    painter.end();
    qualityMark_->setPixmap(mark);
}

void TStatusPanel::changeEvent(QEvent* event) {
    QStatusBar::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) {
        Recolour();
    }
}
