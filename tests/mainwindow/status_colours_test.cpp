// Colours that carry meaning read at 4.5:1 on their backgrounds, light or dark.

#include "app/status_colours.h"
#include "gui/readable_palette.h"

#include <QApplication>
#include <QStyle>
#include <gtest/gtest.h>

namespace {

TEST(StatusColours, ContrastRatio) {
    const struct {
        QColor a;
        QColor b;
        double ratio;
    } cases[] = {
        {Qt::black, Qt::white, 21.0},
        {Qt::white, Qt::black, 21.0},
        {QColor("#777777"), QColor("#777777"), 1.0},
        // The grey that just misses 4.5:1 on white, and the one that just makes it.
        {QColor("#777777"), Qt::white, 4.48},
        {QColor("#767676"), Qt::white, 4.54},
        {QColor("#ff0000"), Qt::black, 5.25},
        {QColor("#0000ff"), Qt::white, 8.59},
        {QColor("#ffff00"), Qt::black, 19.56},
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(ContrastRatio(c.a, c.b), c.ratio, 0.01)
            << c.a.name().toStdString() << " " << c.b.name().toStdString();
    }
}

// A light and a dark palette made the way styles make them from a button
// colour, and the palettes the program meets by default.
std::vector<std::pair<const char*, QPalette>> Palettes() {
    return {
        {"light", QPalette(QColor("#efefef"))},
        {"white", QPalette(Qt::white)},
        {"dark", QPalette(QColor("#353535"))},
        {"black", QPalette(Qt::black)},
        {"style's standard", QApplication::style()->standardPalette()},
        {"application's", QApplication::palette()},
    };
}

TEST(StatusColours, TonesReadOnEveryPalette) {
    for (const auto& [name, palette] : Palettes()) {
        const QColor background = palette.color(QPalette::Window);
        for (const EStatusTone tone :
             {EStatusTone::Plain, EStatusTone::Good, EStatusTone::Warning, EStatusTone::Error}) {
            EXPECT_GE(ContrastRatio(StatusToneColour(tone, palette), background), 4.5)
                << name << " palette, tone " << static_cast<int>(tone);
        }
        // The three tones are told apart by hue, not only by the words.
        EXPECT_NE(StatusToneColour(EStatusTone::Good, palette),
                  StatusToneColour(EStatusTone::Warning, palette));
        EXPECT_NE(StatusToneColour(EStatusTone::Warning, palette),
                  StatusToneColour(EStatusTone::Error, palette));
    }
}

TEST(StatusColours, ValueLabelColoursReadOnTheirBlackBackground) {
    for (const QColor& text : {ValueText, ValueDimmedText, ValueFailedText}) {
        EXPECT_GE(ContrastRatio(text, ValueBackground), 4.5) << text.name().toStdString();
    }
    // Dimmed is visibly less bright than the normal yellow.
    EXPECT_LT(ContrastRatio(ValueDimmedText, ValueBackground),
              ContrastRatio(ValueText, ValueBackground) / 2);
}

} // namespace
