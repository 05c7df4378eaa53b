#include "app/status_colours.h"

#include <algorithm>
#include <cmath>

namespace {

double Channel(double value) {
    return value <= 0.04045 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
}

double RelativeLuminance(const QColor& colour) {
    const QColor rgb = colour.toRgb();
    return 0.2126 * Channel(rgb.redF()) + 0.7152 * Channel(rgb.greenF()) +
           0.0722 * Channel(rgb.blueF());
}

struct TShades {
    QColor onLight;
    QColor onDark;
};

TShades ShadesOf(EStatusTone tone) {
    switch (tone) {
    case EStatusTone::Good:
        return {QColor(0x13, 0x63, 0x2a), QColor(0x6f, 0xdc, 0x8c)};
    case EStatusTone::Warning:
        return {QColor(0x80, 0x4d, 0x00), QColor(0xf1, 0xc2, 0x1b)};
    case EStatusTone::Error:
        return {QColor(0xa8, 0x1c, 0x1c), QColor(0xff, 0x8a, 0x8a)};
    case EStatusTone::Plain:
        break;
    }
    return {};
}

} // namespace

double WcagContrastRatio(const QColor& a, const QColor& b) {
    const double la = RelativeLuminance(a);
    const double lb = RelativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor StatusToneColour(EStatusTone tone, const QPalette& palette) {
    if (tone == EStatusTone::Plain) {
        return palette.color(QPalette::WindowText);
    }
    // Whichever shade stands further from the background.
    const QColor background = palette.color(QPalette::Window);
    const TShades shades = ShadesOf(tone);
    return WcagContrastRatio(shades.onLight, background) >=
                   WcagContrastRatio(shades.onDark, background)
               ? shades.onLight
               : shades.onDark;
}
