#pragma once
// The status bar under the fields: the port, how old the last frame is, the
// time quality, PC - IRIG and the health counts. It also keeps the fields'
// marks and dimming, which follow the same frames and the same clock.

#include "app/field_labels.h"
#include "app/status_colours.h"
#include "core/monitor_session.h"

#include <QStatusBar>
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

    void ShowPort(const TPortStatus& status);
    // A frame was checked; `health` holds the counts and PC - IRIG after it.
    void ShowFrame(const THealthVerdict& verdict, const THealthMonitor& health);
    // Once a second: the last frame ages.
    void Tick();

    void SetMonotonicClock(TMonotonicClock clock) { now_ = std::move(clock); }

    const TFieldLabels& Fields() const { return fields_; }

    // Past this the last frame is old: the values dim and its age turns
    // amber; past SilenceAfterNs the line is silent and the age red.
    static constexpr int64_t StaleAfterNs = 2'000'000'000;

protected:
    void changeEvent(QEvent* event) override;

private:
    QLabel* AddPiece(const char* name, int rank);
    void ShowAge();
    void Colour(QLabel* label, EStatusTone tone);
    void Recolour();
    void PaintQualityMark();

    TFieldLabels fields_;
    TMonotonicClock now_;
    TPriorityRowLayout* row_;
    QLabel* connection_;
    QLabel* age_;
    QLabel* qualityMark_;
    QLabel* quality_;
    QLabel* offset_;
    QLabel* counters_;
    QLabel* parity_;
    QLabel* offsetSign_;
    bool portOpen_ = false;
    std::optional<int64_t> lastFrameNs_;
    EStatusTone connectionTone_ = EStatusTone::Plain;
    EStatusTone ageTone_ = EStatusTone::Plain;
    std::optional<EStatusTone> qualityTone_;
};
