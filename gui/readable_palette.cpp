#include "gui/readable_palette.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

double RelativeLuminance(const QColor& colour) {
    const auto channel = [](double value) {
        return value <= 0.03928 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) +
           0.0722 * channel(colour.blueF());
}

// A colour as it shows when drawn over the background.
QColor Over(const QColor& colour, const QColor& background) {
    const double alpha = colour.alphaF();
    const auto blend = [alpha](double fore, double back) {
        return fore * alpha + back * (1 - alpha);
    };
    return QColor::fromRgbF(static_cast<float>(blend(colour.redF(), background.redF())),
                            static_cast<float>(blend(colour.greenF(), background.greenF())),
                            static_cast<float>(blend(colour.blueF(), background.blueF())));
}

QColor Mix(const QColor& from, const QColor& to, double share) {
    const auto mix = [share](double a, double b) {
        return static_cast<float>(a + (b - a) * share);
    };
    return QColor::fromRgbF(mix(from.redF(), to.redF()), mix(from.greenF(), to.greenF()),
                            mix(from.blueF(), to.blueF()));
}

QColor Readable(const QColor& text, const QColor& background, double minimumRatio) {
    const QColor shown = Over(text, background);
    if (ContrastRatio(shown, background) >= minimumRatio) {
        return text;
    }
    // Towards white on a dark background, towards black on a light one.
    const QColor white(Qt::white);
    const QColor black(Qt::black);
    const QColor extreme =
        ContrastRatio(white, background) >= ContrastRatio(black, background) ? white : black;
    for (int step = 1; step < 20; ++step) {
        const QColor candidate = Mix(shown, extreme, step / 20.0);
        if (ContrastRatio(candidate, background) >= minimumRatio) {
            return candidate;
        }
    }
    return extreme;
}

} // namespace

double ContrastRatio(const QColor& a, const QColor& b) {
    const double la = RelativeLuminance(a);
    const double lb = RelativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QPalette ReadablePalette(const QPalette& palette, double minimumRatio) {
    // Only the changed colours are set: the others keep following the system.
    QPalette changes = palette;
    changes.setResolveMask(0);
    // Each text role with the background it is drawn on.
    const std::pair<QPalette::ColorRole, QPalette::ColorRole> pairs[] = {
        {QPalette::WindowText, QPalette::Window},
        {QPalette::ButtonText, QPalette::Button},
        {QPalette::Text, QPalette::Base},
        {QPalette::PlaceholderText, QPalette::Base},
        {QPalette::HighlightedText, QPalette::Highlight},
    };
    for (const QPalette::ColorGroup group :
         {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        for (const auto& [text, background] : pairs) {
            const QColor current = palette.color(group, text);
            const QColor readable =
                Readable(current, palette.color(group, background), minimumRatio);
            if (readable != current) {
                changes.setColor(group, text, readable);
            }
        }
    }
    return changes;
}
