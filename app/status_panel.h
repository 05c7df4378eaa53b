#pragma once
// The status bar under the fields: the port, the sound card's signal (with
// that input), how old the last frame is, the time quality, PC - IRIG and
// the health counts. It also keeps the fields' marks and dimming, which
// follow the same frames and the same clock.
// Frames may come thousands a second; the panel keeps the newest and paints
// them at most about thirty times a second, and words a tooltip only when it
// is about to be shown.

#include "app/field_labels.h"
#include "app/status_colours.h"
#include "core/monitor_session.h"

#include <QElapsedTimer>
#include <QStatusBar>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <optional>

class QLabel;
class TPriorityRowLayout;

class TStatusPanel : public QStatusBar {
    Q_OBJECT

public:
    // Monotonic nanoseconds.
    using TMonotonicClock = std::function<int64_t()>;

    // `form` holds the fourteen caption and value labels.
    explicit TStatusPanel(QWidget* form, QWidget* parent = nullptr);

    // Where the time code comes from, as last applied: the signal's piece
    // shows with the sound card only, and PC - IRIG is in its units.
    void ShowInput(EInput input, const TAudioInputSettings& audio);
    void ShowPort(const TPortStatus& status);
    // The sound card's capture and signal as last read; told once a second,
    // not on every read.
    void ShowSignal(const std::optional<TAudioCaptureStatus>& audio);
    // A frame was checked; `health` holds the counts and PC - IRIG after it.
    void ShowFrame(const THealthVerdict& verdict, const THealthMonitor& health);
    // The fourteen values of the newest frame.
    void ShowValues(const TDisplayTexts& texts);
    // Paints what came since the last paint now, not at the next one.
    void Flush();
    // Once a second: the last frame ages.
    void Tick();

    void SetMonotonicClock(TMonotonicClock clock) { now_ = std::move(clock); }

    const TFieldLabels& Fields() const { return fields_; }

    // Past this the last frame is old: the values dim and its age turns
    // amber; past SilenceAfterNs the line is silent and the age red.
    static constexpr int64_t StaleAfterNs = 2'000'000'000;

signals:
    // The frames that came are on screen.
    void painted();

protected:
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLabel* AddPiece(const char* name, int rank);
    void ShowAge();
    void ShowAge(std::optional<int64_t> ageNs);
    void Colour(QLabel* label, EStatusTone tone);
    void Recolour();
    void PaintQualityMark();
    void SchedulePaint();
    void Paint();
    // Words the tooltip of a piece from what is shown, just before it shows.
    void WordToolTip(QObject* piece);

    TFieldLabels fields_;
    TMonotonicClock now_;
    TPriorityRowLayout* row_;
    QLabel* connection_;
    QLabel* signal_;
    QLabel* age_;
    QLabel* qualityMark_;
    QLabel* quality_;
    QLabel* offset_;
    QLabel* counters_;
    QLabel* parity_;
    QLabel* offsetSign_;
    bool portOpen_ = false;
    EInput input_ = EInput::Serial;
    TAudioInputSettings audio_;
    EStatusTone signalTone_ = EStatusTone::Plain;
    std::optional<int64_t> lastFrameNs_;
    EStatusTone connectionTone_ = EStatusTone::Plain;
    EStatusTone ageTone_ = EStatusTone::Plain;
    std::optional<EStatusTone> qualityTone_;

    // What the frames since the last paint left, each as after the last
    // frame that tells it.
    struct TPending {
        std::optional<TDisplayTexts> Values;
        std::optional<THealthVerdict> Verdict;
        // The last whole frame's quality.
        std::optional<THealthVerdict> Quality;
        // The last frame whose shape told the device's parity sense.
        std::optional<std::pair<EParitySense, EObservedParity>> Parity;
        TOffsetSummary Offsets;
        int32_t LatencyCorrectionMs = 0;
        THealthCounters SinceStart;
        THealthCounters ThisHour;
        EOffsetSign ConfiguredSign{};
        std::optional<EOffsetSign> SignSeen;
    };
    TPending pending_;
    // What is painted, for the tooltips worded when they are asked for.
    struct TShown {
        std::optional<THealthVerdict> Quality;
        std::optional<TOffsetSummary> Offsets;
        int32_t LatencyCorrectionMs = 0;
        THealthCounters SinceStart;
        THealthCounters ThisHour;
        std::optional<TAudioCaptureStatus> Signal;
    };
    TShown shown_;
    QTimer paintTimer_;
    QElapsedTimer sincePaint_;
};
