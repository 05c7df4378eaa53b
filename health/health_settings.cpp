#include "health/health_settings.h"

#include "common/text.h"

#include <array>

namespace {

constexpr std::array<std::u16string_view, 3> ParityTexts = {u"Even", u"Odd", u"None"};
constexpr std::array<std::u16string_view, 2> OffsetSignTexts = {u"IEEE 1344", u"C37.118-2005"};

template <typename E, size_t N>
std::optional<E> FromText(const std::array<std::u16string_view, N>& texts,
                          std::u16string_view text) {
    for (size_t i = 0; i < N; ++i) {
        if (SameIgnoringAsciiCase(texts[i], text)) {
            return static_cast<E>(i);
        }
    }
    return std::nullopt;
}

} // namespace

std::u16string_view ParitySenseText(EParitySense sense) {
    return ParityTexts[static_cast<size_t>(sense)];
}

std::u16string_view OffsetSignText(EOffsetSign sign) {
    return OffsetSignTexts[static_cast<size_t>(sign)];
}

std::optional<EParitySense> ParitySenseFromText(std::u16string_view text) {
    return FromText<EParitySense>(ParityTexts, text);
}

std::optional<EOffsetSign> OffsetSignFromText(std::u16string_view text) {
    return FromText<EOffsetSign>(OffsetSignTexts, text);
}
