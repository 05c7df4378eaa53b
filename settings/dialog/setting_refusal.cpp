/*
 * Builds one translated sentence from a setting's catalogue name, the refused text and what its
 * rule expects. SettingRefusedText asks Validate for the rule, Expected turns it into words with
 * the help of Range and Alternatives, and the result is placed in the sentence.
 */
#include "settings/dialog/setting_refusal.h"

#include "gui/core_text.h"
#include "gui/window_words.h"
#include "settings/setting_rules.h"

namespace {

// "Even, Odd or None".
QString Alternatives(std::span<const std::u16string_view> texts) {
    QString joined;
    for (size_t i = 0; i < texts.size(); ++i) {
        if (i > 0) {
            joined += i + 1 == texts.size() ? TWindowWords::tr(" or ") : TWindowWords::tr(", ");
        }
        joined += Q(texts[i]);
    }
    return joined;
}

QString Range(const TValueRule& rule) {
    switch (rule.Unit) {
    // Each unit has a whole phrase of its own, so a translation can order its words freely.
    case EValueUnit::Minutes:
        return TWindowWords::tr("a whole number of minutes, %1 to %2")
            .arg(QString::number(rule.Minimum), QString::number(rule.Maximum));
    case EValueUnit::Milliseconds:
        return TWindowWords::tr("a whole number of milliseconds, %1 to %2")
            .arg(QString::number(rule.Minimum), QString::number(rule.Maximum));
    case EValueUnit::Microseconds:
        return TWindowWords::tr("a whole number of microseconds, %1 to %2")
            .arg(QString::number(rule.Minimum), QString::number(rule.Maximum));
    case EValueUnit::None:
        break;
    }
    return TWindowWords::tr("a whole number, %1 to %2")
        .arg(QString::number(rule.Minimum), QString::number(rule.Maximum));
}

// What the setting must be; empty for a setting that takes any text.
QString Expected(const TValueRule& rule) {
    switch (rule.Kind) {
    case EValueKind::MinuteOfHour:
        // Padded with zeros to two digits, so limits of 0 and 59 read "00 to 59".
        return TWindowWords::tr("two digits, %1 to %2")
            .arg(QStringLiteral("%1").arg(rule.Minimum, 2, 10, QLatin1Char('0')),
                 QStringLiteral("%1").arg(rule.Maximum, 2, 10, QLatin1Char('0')));
    case EValueKind::WholeNumber:
        return Range(rule);
    case EValueKind::OneOf:
        return Alternatives(rule.Choices);
    case EValueKind::ListenAddress: {
        const QString form =
            TWindowWords::tr("[HOST:]PORT, such as %1").arg(Alternatives(rule.Examples));
        return rule.EmptyWorks ? TWindowWords::tr("%1, or empty").arg(form) : form;
    }
    case EValueKind::AnyText:
        break;
    }
    return {};
}

} // namespace

QString SettingRefusedText(ESetting setting, std::u16string_view text) {
    const QString name = Q(CatalogueEntry(setting).WrittenAs);
    const QString expected = Expected(Validate(setting, text).Expected);
    // A rule of kind AnyText gives no expectation, so the sentence then does without one.
    if (expected.isEmpty()) {
        return TWindowWords::tr("%1 \"%2\" cannot work.").arg(name, Q(text));
    }
    // One arg call with all three texts fills the places in a single pass, so a "%3" within the
    // refused text stays as it is; chained calls would replace it.
    return TWindowWords::tr("%1 \"%2\" must be %3.").arg(name, Q(text), expected);
}
