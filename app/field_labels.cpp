#include "app/field_labels.h"

#include "app/health_wording.h"
#include "app/status_colours.h"

#include <QLabel>
#include <QWidget>

namespace {

struct TFieldNames {
    const char* caption;
    const char* value;
};

// Indexed by EValueLabel.
constexpr std::array<TFieldNames, ValueLabelCount> FieldNames = {{
    {"Label1", "lblYear"},
    {"Label3", "lblTime"},
    {"Label2", "lblDay"},
    {"Label4", "lblLSP"},
    {"Label5", "lblLS"},
    {"Label6", "lblDSP"},
    {"Label7", "lblDST"},
    {"Label8", "lblTZS"},
    {"Label9", "lblTZOffset"},
    {"Label10", "lblTZ30M"},
    {"Label11", "lblTFOM"},
    {"Label12", "lblParity"},
    {"Label13", "lblCTQ"},
    {"Label14", "lblSBS"},
}};

size_t Index(EValueLabel field) {
    return static_cast<size_t>(field);
}

// The fields whose decoded value lies outside what it can be; the digits can
// also be wrong within the range, which only the bits tell.
TFieldSet FieldsOutOfRange(const TDecodedFrame& frame) {
    TFieldSet fields;
    if (frame.Seconds < 0 || frame.Seconds > 60 || frame.Minutes < 0 || frame.Minutes > 59 ||
        frame.Hours < 0 || frame.Hours > 23) {
        fields.set(Index(EValueLabel::Time));
    }
    if (frame.Day < 1 || frame.Day > 366) {
        fields.set(Index(EValueLabel::Day));
    }
    if (frame.Year < 0 || frame.Year > 99) {
        fields.set(Index(EValueLabel::Year));
    }
    if (frame.TZOffset < 0 || frame.TZOffset > 15) {
        fields.set(Index(EValueLabel::TZOffset));
    }
    return fields;
}

} // namespace

TFieldSet FieldsMarkedBy(const THealthVerdict& verdict) {
    const THealthChecks& failed = verdict.Failed;
    TFieldSet fields;
    if (failed.Failed(EHealthCheck::Shape)) {
        fields.set();
        return fields;
    }
    if (failed.Failed(EHealthCheck::Parity)) {
        fields.set(Index(EValueLabel::Parity));
    }
    if (failed.Failed(EHealthCheck::Bcd)) {
        TFieldSet outOfRange = FieldsOutOfRange(verdict.Fields);
        if (outOfRange.none()) {
            outOfRange.set(Index(EValueLabel::Year))
                .set(Index(EValueLabel::Day))
                .set(Index(EValueLabel::Time));
        }
        fields |= outOfRange;
    }
    if (failed.Failed(EHealthCheck::Sbs)) {
        fields.set(Index(EValueLabel::SBS));
    }
    if (failed.Failed(EHealthCheck::Jump)) {
        fields.set(Index(EValueLabel::Time));
    }
    if (failed.Failed(EHealthCheck::Announcement)) {
        fields.set(Index(EValueLabel::LSP)).set(Index(EValueLabel::DSP));
    }
    return fields;
}

TFieldLabels::TFieldLabels(QWidget* form) {
    for (size_t i = 0; i < ValueLabelCount; ++i) {
        if (auto* caption = form->findChild<QLabel*>(FieldNames[i].caption)) {
            caption->setToolTip(FieldMeaning(static_cast<EValueLabel>(i)));
        }
        values_[i] = form->findChild<QLabel*>(FieldNames[i].value);
        Paint(i);
    }
}

void TFieldLabels::ShowChecks(const THealthVerdict& verdict) {
    const TFieldSet marked = FieldsMarkedBy(verdict);
    const QString failedText = FailedChecksText(verdict.Failed);
    if (marked == marked_ && failedText == failedText_) {
        return;
    }
    marked_ = marked;
    failedText_ = failedText;
    for (size_t i = 0; i < ValueLabelCount; ++i) {
        Paint(i);
    }
}

void TFieldLabels::SetDimmed(bool dimmed) {
    if (dimmed == dimmed_) {
        return;
    }
    dimmed_ = dimmed;
    for (size_t i = 0; i < ValueLabelCount; ++i) {
        Paint(i);
    }
}

void TFieldLabels::Paint(size_t field) {
    QLabel* label = values_[field];
    if (!label) {
        return;
    }
    // A failed check stays red even on old values: it is what was last known.
    const bool marked = marked_.test(field);
    const QColor text = marked ? ValueFailedText : dimmed_ ? ValueDimmedText : ValueText;
    label->setStyleSheet(QStringLiteral("background-color: %1; color: %2;")
                             .arg(ValueBackground.name(), text.name()));
    label->setToolTip(marked ? failedText_ : QString());
}
