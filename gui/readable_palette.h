#pragma once
// Text colours that can be read on their backgrounds in any palette, light or
// dark: every text role reaches a contrast of 4.5:1 against the background it
// is drawn on. Styles derive the disabled and placeholder colours by fading
// the text colour, which on many palettes falls well below that.

#include <QPalette>

// The WCAG contrast ratio of two opaque colours, 1 to 21.
double ContrastRatio(const QColor& a, const QColor& b);

// The palette with each text colour that is too faint moved away from its
// background, just far enough. Only the moved colours are set in the result
// (its resolve mask), so a widget given it follows the system in the rest.
QPalette ReadablePalette(const QPalette& palette, double minimumRatio = 4.5);
