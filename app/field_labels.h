#pragma once
// The fourteen fields of the main window as the clock's health sees them:
// each caption says what its field means, a value whose check failed turns
// red until a good frame comes, and the values dim while they are old.

#include "decode/frame_output.h"
#include "health/health_verdict.h"

#include <QString>
#include <array>
#include <bitset>

class QLabel;
class QWidget;

using TFieldSet = std::bitset<ValueLabelCount>;

// The value labels a verdict's failed checks point at: a frame of the wrong
// shape all of them, a range or digit fault the field out of range (the date
// and time when it cannot be told which), a jump the time, an announcement
// out of its rules the two announcement flags.
TFieldSet FieldsMarkedBy(const THealthVerdict& verdict);

class TFieldLabels {
public:
    // The labels are found by name under `form`; each caption gets its tooltip.
    explicit TFieldLabels(QWidget* form);

    // Marks the fields the frame's failed checks point at; a good frame
    // clears every mark.
    void ShowChecks(const THealthVerdict& verdict);
    // Old values: the port is not open, or no frame came for a while.
    void SetDimmed(bool dimmed);

    // The label that shows a field's value.
    QLabel* Value(EValueLabel field) const { return values_[static_cast<size_t>(field)]; }
    TFieldSet Marked() const { return marked_; }
    bool Dimmed() const { return dimmed_; }

private:
    void Paint(size_t field);

    std::array<QLabel*, ValueLabelCount> values_{};
    TFieldSet marked_;
    QString failedText_;
    bool dimmed_ = false;
};
