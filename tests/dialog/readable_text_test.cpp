// Every text of the dialog reaches a contrast of 4.5:1 against what it is
// drawn on, in a light and in a dark palette, the locked port box included.

#include "dialog/dialog_fixture.h"
#include "support/qt_wait.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <cmath>
#include <utility>
#include <vector>

namespace {

double Luminance(const QColor& c) {
    const auto channel = [](double v) {
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

// The text as drawn over its background (a faded text colour has alpha).
double Contrast(const QColor& text, const QColor& background) {
    const double a = text.alphaF();
    const QColor shown =
        QColor::fromRgbF(static_cast<float>(text.redF() * a + background.redF() * (1 - a)),
                         static_cast<float>(text.greenF() * a + background.greenF() * (1 - a)),
                         static_cast<float>(text.blueF() * a + background.blueF() * (1 - a)));
    const double l1 = Luminance(shown);
    const double l2 = Luminance(background);
    return (std::max(l1, l2) + 0.05) / (std::min(l1, l2) + 0.05);
}

using RolePair = std::pair<QPalette::ColorRole, QPalette::ColorRole>;

// The text colours a control draws with, each with the background under it.
std::vector<RolePair> TextsOf(QWidget* w) {
    if (qobject_cast<QLineEdit*>(w)) {
        return {{QPalette::Text, QPalette::Base}, {QPalette::PlaceholderText, QPalette::Base}};
    }
    if (auto* combo = qobject_cast<QComboBox*>(w)) {
        if (combo->isEditable()) {
            return {{QPalette::Text, QPalette::Base}};
        }
        return {{QPalette::ButtonText, QPalette::Button}};
    }
    if (qobject_cast<QAbstractItemView*>(w)) {
        return {{QPalette::Text, QPalette::Base}, {QPalette::HighlightedText, QPalette::Highlight}};
    }
    if (qobject_cast<QPushButton*>(w)) {
        return {{QPalette::ButtonText, QPalette::Button}};
    }
    if (qobject_cast<QLabel*>(w) || qobject_cast<QCheckBox*>(w) || qobject_cast<QTabBar*>(w)) {
        return {{QPalette::WindowText, QPalette::Window}};
    }
    return {};
}

QPalette DarkPalette() {
    // A common dark scheme: the disabled text and the placeholder are left
    // for Qt to derive, as many dark themes do.
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(53, 53, 53));
    dark.setColor(QPalette::WindowText, Qt::white);
    dark.setColor(QPalette::Base, QColor(42, 42, 42));
    dark.setColor(QPalette::AlternateBase, QColor(66, 66, 66));
    dark.setColor(QPalette::Text, Qt::white);
    dark.setColor(QPalette::Button, QColor(53, 53, 53));
    dark.setColor(QPalette::ButtonText, Qt::white);
    dark.setColor(QPalette::Highlight, QColor(42, 130, 218));
    dark.setColor(QPalette::HighlightedText, Qt::white);
    dark.setColor(QPalette::Disabled, QPalette::Text, QColor(127, 127, 127));
    dark.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(127, 127, 127));
    dark.setColor(QPalette::Disabled, QPalette::WindowText, QColor(127, 127, 127));
    return dark;
}

class ReadableTextTest : public DialogTest {
protected:
    void TearDown() override {
        QApplication::setPalette(original);
        DialogTest::TearDown();
    }

    // Every text of the open dialog, with the port box locked and its list open.
    void ExpectReadable() {
        host.connected = true;
        auto dialog = OpenDialog();
        for (QWidget* w : dialog->findChildren<QWidget*>()) {
            EXPECT_TRUE(w->styleSheet().isEmpty()) << w->objectName().toStdString();
        }
        auto* box = Find<QComboBox>(*dialog, "cboComPort");
        ASSERT_FALSE(box->isEnabled());
        // The list as it shows when the port is closed.
        box->setEnabled(true);
        box->showPopup();
        QList<QWidget*> controls = dialog->findChildren<QWidget*>();
        controls << box->view();
        box->hidePopup();
        box->setEnabled(false);

        for (QWidget* w : controls) {
            const QPalette palette = w->palette();
            const QList<QPalette::ColorGroup> groups =
                w->isEnabled() ? QList<QPalette::ColorGroup>{QPalette::Active, QPalette::Inactive}
                               : QList<QPalette::ColorGroup>{QPalette::Disabled};
            for (const QPalette::ColorGroup group : groups) {
                for (const auto& [text, background] : TextsOf(w)) {
                    const double ratio =
                        Contrast(palette.color(group, text), palette.color(group, background));
                    EXPECT_GE(ratio, 4.5)
                        << w->metaObject()->className() << " " << w->objectName().toStdString()
                        << ", group " << group << ", text role " << text << " on " << background;
                }
            }
        }
    }

    QPalette original = QApplication::palette();
};

TEST_F(ReadableTextTest, InTheSystemsLightPalette) {
    ExpectReadable();
}

TEST_F(ReadableTextTest, InADarkPalette) {
    QApplication::setPalette(DarkPalette());
    ExpectReadable();
}

TEST_F(ReadableTextTest, WhenTheSystemTurnsDarkWhileTheDialogIsOpen) {
    host.connected = true;
    auto dialog = OpenDialog();
    auto* box = Find<QComboBox>(*dialog, "cboComPort");
    QApplication::setPalette(DarkPalette());
    // Widgets take a new system palette from the event loop.
    ASSERT_TRUE(WaitUntil(
        [&] { return Luminance(box->palette().color(QPalette::Active, QPalette::Base)) < 0.1; }));
    const QPalette palette = box->palette();
    EXPECT_GE(Contrast(palette.color(QPalette::Disabled, QPalette::Text),
                       palette.color(QPalette::Disabled, QPalette::Base)),
              4.5);
}

} // namespace
