#include "settings/setting_rules.h"

#include "health/health_settings.h"
#include "logs/log_naming.h"
#include "settings/setting_values.h"

#include <array>

namespace {

std::span<const std::u16string_view> ParityChoices() {
    static const std::array<std::u16string_view, 3> choices = {ParitySenseText(EParitySense::Even),
                                                               ParitySenseText(EParitySense::Odd),
                                                               ParitySenseText(EParitySense::None)};
    return choices;
}

std::span<const std::u16string_view> OffsetSignChoices() {
    static const std::array<std::u16string_view, 2> choices = {
        OffsetSignText(EOffsetSign::Ieee1344), OffsetSignText(EOffsetSign::C37118_2005)};
    return choices;
}

std::span<const std::u16string_view> InputChoices() {
    static const std::array<std::u16string_view, 2> choices = {InputText(EInput::Serial),
                                                               InputText(EInput::Audio)};
    return choices;
}

// One example for every front end, the one irigmond's manual gives too.
constexpr std::array<std::u16string_view, 2> MetricsAddressExamples = {u"9700", u"127.0.0.1:9700"};

} // namespace

TValidation Validate(ESetting setting, std::u16string_view text) {
    switch (setting) {
    case ESetting::LogStartMinute:
        return {IsLogStartMinute(text),
                {.Kind = EValueKind::MinuteOfHour, .Unit = EValueUnit::Minutes, .Maximum = 59}};
    case ESetting::LogOverlap:
        return {IsLogOverlap(text),
                {.Kind = EValueKind::WholeNumber,
                 .Unit = EValueUnit::Minutes,
                 .Maximum = LogOverlapMaxMinutes}};
    case ESetting::ParityCheck:
        return {ParitySenseFromText(text).has_value(),
                {.Kind = EValueKind::OneOf, .Choices = ParityChoices()}};
    case ESetting::OffsetSign:
        return {OffsetSignFromText(text).has_value(),
                {.Kind = EValueKind::OneOf, .Choices = OffsetSignChoices()}};
    case ESetting::LatencyCorrectionMs:
        return {LatencyCorrectionMs(text).has_value(),
                {.Kind = EValueKind::WholeNumber,
                 .Unit = EValueUnit::Milliseconds,
                 .Minimum = -LatencyCorrectionLimitMs,
                 .Maximum = LatencyCorrectionLimitMs}};
    case ESetting::MetricsAddress:
        return {ParseMetricsAddress(text).Valid,
                {.Kind = EValueKind::ListenAddress,
                 .Examples = MetricsAddressExamples,
                 .EmptyWorks = true}};
    case ESetting::Input:
        return {InputFromText(text).has_value(),
                {.Kind = EValueKind::OneOf, .Choices = InputChoices()}};
    case ESetting::AudioChannel:
        return {AudioChannel(text).has_value(),
                {.Kind = EValueKind::WholeNumber, .Minimum = 1, .Maximum = MaxAudioChannel}};
    case ESetting::AudioLatencyCorrectionUs:
        return {AudioLatencyCorrectionUs(text).has_value(),
                {.Kind = EValueKind::WholeNumber,
                 .Unit = EValueUnit::Microseconds,
                 .Minimum = -AudioLatencyCorrectionLimitUs,
                 .Maximum = AudioLatencyCorrectionLimitUs}};
    default:
        return {};
    }
}
