#include "app/status_panel.h"

#include "app/health_wording.h"
#include "app/priority_row.h"
#include "app/signal_wording.h"
#include "app/status_wording.h"
#include "gui/core_text.h"

#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <chrono>

namespace {

// Frames are painted at most this often: a screen shows about sixty a
// second and a person reads one.
constexpr int PaintEveryMs = 33;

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
    // Beside the card it tells of; it gives way after the counts, PC - IRIG
    // and the quality.
    signal_ = AddPiece("lblAudioSignal", 3);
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
    signal_->hide();
    signal_->setText(SignalText({}));
    parity_->hide();
    offsetSign_->hide();
    offset_->setText(OffsetText({}));
    counters_->setText(CountersText({}));
    counters_->setToolTip(CountersToolTip({}, {}));
    signal_->setToolTip(QStringLiteral(" "));
    for (QLabel* piece : {signal_, qualityMark_, quality_, offset_, counters_}) {
        piece->installEventFilter(this);
    }
    paintTimer_.setSingleShot(true);
    connect(&paintTimer_, &QTimer::timeout, this, &TStatusPanel::Flush);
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

void TStatusPanel::ShowInput(EInput input, const TAudioInputSettings& audio) {
    audio_ = audio;
    if (input == input_) {
        return;
    }
    // What is shown came from the other input.
    Flush();
    input_ = input;
    shown_.Signal.reset();
    signal_->setText(SignalText({}));
    signalTone_ = EStatusTone::Plain;
    Colour(signal_, signalTone_);
    signal_->setVisible(input_ == EInput::Audio);
    offset_->setText(OffsetText(shown_.Offsets.value_or(TOffsetSummary{}), input_));
}

void TStatusPanel::ShowSignal(const std::optional<TAudioCaptureStatus>& audio) {
    if (input_ != EInput::Audio) {
        return;
    }
    signal_->setText(SignalText(audio));
    const EStatusTone tone = SignalTone(audio);
    if (tone != signalTone_) {
        signalTone_ = tone;
        Colour(signal_, signalTone_);
    }
    shown_.Signal = audio;
}

void TStatusPanel::ShowPort(const TPortStatus& status) {
    const bool open = status.State == EPortState::Open;
    const QString text = PortStateText(status);
    const QString fault = PortFaultText(status);
    const QString toolTip = fault.isEmpty() ? text : fault;
    const EStatusTone tone = status.State == EPortState::ClosedByFault ? EStatusTone::Error
                             : open                                    ? EStatusTone::Good
                                                                       : EStatusTone::Plain;
    // Told on every change of the session's state (a read that fails, the
    // logs): only a change of what the piece shows paints the frames before
    // it, as they came before it.
    if (open != portOpen_ || text != connection_->text() || toolTip != connection_->toolTip() ||
        tone != connectionTone_) {
        Flush();
        portOpen_ = open;
        connection_->setText(text);
        connection_->setToolTip(toolTip);
        connectionTone_ = tone;
        Colour(connection_, connectionTone_);
    }
    ShowAge();
}

void TStatusPanel::ShowFrame(const THealthVerdict& verdict, const THealthMonitor& health) {
    lastFrameNs_ = now_();
    pending_.Verdict = verdict;
    // A frame cut by the port's opening has its quality bits in unknown
    // places: the quality stays as the last whole frame told it.
    if (!verdict.CutByStart) {
        pending_.Quality = verdict;
    }
    const THealthSettings& settings = health.Settings();
    // Only a frame whose shape could be read tells the device's parity sense.
    if (verdict.ObservedParity != EObservedParity::Unknown) {
        pending_.Parity = std::pair{settings.Parity, verdict.ObservedParity};
    }
    pending_.Offsets = health.OffsetStatistics();
    pending_.LatencyCorrectionMs = settings.LatencyCorrectionMs;
    pending_.SinceStart = health.SinceStart();
    pending_.ThisHour = health.ThisHour();
    pending_.ConfiguredSign = settings.OffsetSign;
    pending_.SignSeen = health.OffsetSignSeen();
    SchedulePaint();
}

void TStatusPanel::ShowValues(const TDisplayTexts& texts) {
    pending_.Values = texts;
    SchedulePaint();
}

void TStatusPanel::SchedulePaint() {
    if (paintTimer_.isActive()) {
        return;
    }
    // Right after the read that brought the frames, unless the last paint
    // was less than PaintEveryMs ago.
    const qint64 since = sincePaint_.isValid() ? sincePaint_.elapsed() : PaintEveryMs;
    paintTimer_.start(static_cast<int>(std::max<qint64>(0, PaintEveryMs - since)));
}

void TStatusPanel::Flush() {
    paintTimer_.stop();
    if (!pending_.Values && !pending_.Verdict) {
        return;
    }
    Paint();
    sincePaint_.start();
    emit painted();
}

void TStatusPanel::Paint() {
    if (pending_.Values) {
        for (size_t i = 0; i < ValueLabelCount; ++i) {
            fields_.Value(static_cast<EValueLabel>(i))->setText(Q((*pending_.Values)[i]));
        }
        pending_.Values.reset();
    }
    if (!pending_.Verdict) {
        return;
    }
    fields_.ShowChecks(*pending_.Verdict);
    pending_.Verdict.reset();

    if (pending_.Quality) {
        const EStatusTone qualityTone = ToneOf(pending_.Quality->Quality);
        if (qualityTone != qualityTone_) {
            qualityTone_ = qualityTone;
            PaintQualityMark();
        }
        quality_->setText(QualityText(*pending_.Quality));
        qualityMark_->show();
        if (!shown_.Quality) {
            // Worded when asked for; a piece without a tip is never asked.
            quality_->setToolTip(QStringLiteral(" "));
            qualityMark_->setToolTip(QStringLiteral(" "));
        }
        shown_.Quality = std::move(pending_.Quality);
        pending_.Quality.reset();
    }

    offset_->setText(OffsetText(pending_.Offsets, input_));
    counters_->setText(CountersText(pending_.SinceStart));
    if (!shown_.Offsets) {
        offset_->setToolTip(QStringLiteral(" "));
    }
    shown_.Offsets = pending_.Offsets;
    shown_.LatencyCorrectionMs = pending_.LatencyCorrectionMs;
    shown_.SinceStart = pending_.SinceStart;
    shown_.ThisHour = pending_.ThisHour;

    if (pending_.Parity) {
        const auto [configured, observed] = *pending_.Parity;
        parity_->setText(ParityMismatchText(configured, observed));
        parity_->setToolTip(ParityMismatchToolTip(configured, observed));
        parity_->setVisible(!parity_->text().isEmpty());
        pending_.Parity.reset();
    }
    // As the last frame that could tell it: one with an offset and a trusted time.
    offsetSign_->setText(OffsetSignMismatchText(pending_.ConfiguredSign, pending_.SignSeen));
    offsetSign_->setToolTip(OffsetSignMismatchToolTip(pending_.ConfiguredSign, pending_.SignSeen));
    offsetSign_->setVisible(!offsetSign_->text().isEmpty());
    // As it was when the last frame came: fresh.
    ShowAge(0);
}

bool TStatusPanel::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        WordToolTip(watched);
    }
    return QStatusBar::eventFilter(watched, event);
}

void TStatusPanel::WordToolTip(QObject* piece) {
    if ((piece == quality_ || piece == qualityMark_) && shown_.Quality) {
        static_cast<QLabel*>(piece)->setToolTip(QualityToolTip(*shown_.Quality));
    } else if (piece == offset_ && shown_.Offsets) {
        offset_->setToolTip(input_ == EInput::Audio
                                ? OnTimeOffsetToolTip(*shown_.Offsets, audio_.LatencyCorrectionUs)
                                : OffsetToolTip(*shown_.Offsets, shown_.LatencyCorrectionMs));
    } else if (piece == signal_) {
        signal_->setToolTip(SignalToolTip(shown_.Signal, audio_));
    } else if (piece == counters_) {
        counters_->setToolTip(CountersToolTip(shown_.SinceStart, shown_.ThisHour));
    }
}

void TStatusPanel::Tick() {
    Flush();
    ShowAge();
}

void TStatusPanel::ShowAge() {
    std::optional<int64_t> ageNs;
    if (lastFrameNs_) {
        ageNs = now_() - *lastFrameNs_;
    }
    ShowAge(ageNs);
}

void TStatusPanel::ShowAge(std::optional<int64_t> ageNs) {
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
    Colour(signal_, signalTone_);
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
