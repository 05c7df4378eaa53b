#include "health/quality_words.h"

#include <array>

namespace {

constexpr std::u16string_view NoDefinedMeaning = u"no defined meaning";

constexpr std::array<std::u16string_view, 16> TfomWords = {
    u"locked",           u"within 1 ns",       u"within 10 ns",       u"within 100 ns",
    u"within 1 \u00B5s", u"within 10 \u00B5s", u"within 100 \u00B5s", u"within 1 ms",
    u"within 10 ms",     u"within 100 ms",     u"within 1 s",         u"within 10 s",
    NoDefinedMeaning,    NoDefinedMeaning,     NoDefinedMeaning,      u"fault: time not reliable",
};

constexpr std::array<std::u16string_view, 8> CtqWords = {
    u"not used",           u"within 100 ns", u"within 1 \u00B5s", u"within 10 \u00B5s",
    u"within 100 \u00B5s", u"within 1 ms",   u"within 10 ms",     u"over 10 ms or unknown",
};

// The highest codes of each mark.
constexpr int32_t LastGoodTfom = 0x4;     // within 1 us
constexpr int32_t LastDegradedTfom = 0x7; // within 1 ms

} // namespace

std::u16string_view TfomWord(int32_t tfom) {
    return tfom >= 0 && tfom < 16 ? TfomWords[static_cast<size_t>(tfom)] : NoDefinedMeaning;
}

std::u16string_view CtqWord(int32_t ctq) {
    return ctq >= 0 && ctq < 8 ? CtqWords[static_cast<size_t>(ctq)] : NoDefinedMeaning;
}

EQualityLevel QualityFromTfom(int32_t tfom) {
    if (tfom >= 0 && tfom <= LastGoodTfom) {
        return EQualityLevel::Good;
    }
    if (tfom > LastGoodTfom && tfom <= LastDegradedTfom) {
        return EQualityLevel::Degraded;
    }
    return EQualityLevel::Bad;
}

std::string_view QualityLevelName(EQualityLevel level) {
    switch (level) {
    case EQualityLevel::Good:
        return "good";
    case EQualityLevel::Degraded:
        return "degraded";
    case EQualityLevel::Bad:
        break;
    }
    return "bad";
}
