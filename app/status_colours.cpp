#include "app/status_colours.h"

#include "gui/readable_palette.h"

#include <QWidget>

namespace {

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

QColor StatusToneColour(EStatusTone tone, const QPalette& palette) {
    if (tone == EStatusTone::Plain) {
        return palette.color(QPalette::WindowText);
    }
    // Whichever shade stands further from the background.
    const QColor background = palette.color(QPalette::Window);
    const TShades shades = ShadesOf(tone);
    return ContrastRatio(shades.onLight, background) >= ContrastRatio(shades.onDark, background)
               ? shades.onLight
               : shades.onDark;
}

void SetTextTone(QWidget& widget, EStatusTone tone, const QPalette& palette) {
    QPalette colours = widget.palette();
    colours.setColor(QPalette::WindowText, StatusToneColour(tone, palette));
    widget.setPalette(colours);
}
