#pragma once
// The colours that carry meaning in the window: good, warning and error on the
// status bar, and the value labels' own colours on their black background.
// Each reads at 4.5:1 or better on the background it is drawn on, in a light
// or a dark palette alike.

#include <QColor>
#include <QPalette>

class QWidget;

enum class EStatusTone { Plain, Good, Warning, Error };

// The colour of a tone's text or mark on the palette's window background:
// Plain is the palette's own text colour; the others take the shade of their
// hue that suits a light or a dark background.
QColor StatusToneColour(EStatusTone tone, const QPalette& palette);

// Gives a widget's text the tone's colour for the background of `palette`
// (the window's, which the widget's own palette may not follow).
void SetTextTone(QWidget& widget, EStatusTone tone, const QPalette& palette);

// The value labels are black whatever the palette: yellow text normally,
// dimmed while the values are old, red where a check failed.
inline const QColor ValueBackground{0, 0, 0};
inline const QColor ValueText{255, 255, 0};
inline const QColor ValueDimmedText{0x9a, 0x9a, 0x3a};
inline const QColor ValueFailedText{0xff, 0x6b, 0x6b};
