// The dialog's design: size, title bar, font, where every control sits, its
// caption, access keys and tab order.

#include "dialog/dialog_fixture.h"
#include "support/qt_wait.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

namespace {

using FormTest = DialogTest;

struct Placement {
    const char* name;
    const char* page; // the page it sits on, or the dialog itself
    QRect geometry;
};

const Placement Placements[] = {
    {"PageControl1", "TfrmSettings", {3, 5, 441, 380}},
    {"btnOk", "TfrmSettings", {124, 413, 73, 25}},
    {"btnCancel", "TfrmSettings", {225, 413, 73, 25}},
    {"lblComPort", "TabSheet1", {80, 56, 48, 13}},
    {"cboComPort", "TabSheet1", {134, 52, 57, 21}},
    {"lblLogStartMinute", "TabSheet1", {47, 82, 83, 13}},
    {"editLogStartMinute", "TabSheet1", {134, 79, 57, 21}},
    {"lblLogOverlap", "TabSheet1", {24, 113, 104, 13}},
    {"editLogOverlapMinutes", "TabSheet1", {134, 110, 57, 21}},
    {"chkGoOnline", "TabSheet1", {222, 44, 155, 16}},
    {"chkLogDecodedData", "TabSheet1", {222, 66, 158, 17}},
    {"chkLogRawData", "TabSheet1", {222, 89, 158, 17}},
    {"chkUTC", "TabSheet1", {222, 112, 186, 21}},
    {"chkRememberWindowPosition", "TabSheet1", {222, 139, 198, 21}},
    {"btnBrowseForDataDir", "TabSheet1", {20, 286, 108, 19}},
    {"editDataDirectory", "TabSheet1", {20, 303, 400, 21}},
    {"lblDeviceName", "TabSheet5", {28, 58, 66, 13}},
    {"editDeviceName", "TabSheet5", {100, 55, 139, 21}},
    {"lblLocation", "TabSheet5", {50, 82, 44, 13}},
    {"editLocation", "TabSheet5", {100, 82, 139, 21}},
    {"lblCompany", "TabSheet5", {45, 112, 49, 13}},
    {"editCompany", "TabSheet5", {100, 109, 139, 21}},
};

TEST_F(FormTest, EveryControlSitsAtItsPlace) {
    TfrmSettings dialog(host);
    for (const Placement& p : Placements) {
        SCOPED_TRACE(p.name);
        QWidget* control = Find<QWidget>(dialog, p.name);
        ASSERT_NE(control->parentWidget(), nullptr);
        EXPECT_EQ(control->parentWidget()->objectName(), QString::fromLatin1(p.page));
        const QRect actual = control->geometry();
        if (qobject_cast<QLabel*>(control) || qobject_cast<QCheckBox*>(control)) {
            // Captions keep their place and may only grow to the right, when
            // the font standing in for Tahoma needs more room.
            EXPECT_EQ(actual.topLeft(), p.geometry.topLeft());
            EXPECT_EQ(actual.height(), p.geometry.height());
            EXPECT_GE(actual.width(), p.geometry.width());
            EXPECT_GE(actual.width(), control->sizeHint().width()) << "caption cut off";
        } else if (control->objectName() == QStringLiteral("cboComPort")) {
            // Grown to the right, for the long names of USB adapters.
            EXPECT_EQ(actual.topLeft(), p.geometry.topLeft());
            EXPECT_EQ(actual.height(), p.geometry.height());
            EXPECT_GT(actual.width(), p.geometry.width());
        } else {
            EXPECT_EQ(actual, p.geometry);
        }
    }
}

TEST_F(FormTest, CaptionsAndAccessKeys) {
    TfrmSettings dialog(host);
    const std::pair<const char*, const char*> captions[] = {
        {"btnOk", "&Ok"},
        {"btnCancel", "&Cancel"},
        {"btnBrowseForDataDir", "Data &Directory..."},
        {"chkGoOnline", "Go online at startup"},
        {"chkLogDecodedData", "Log decoded data"},
        {"chkLogRawData", "Log raw data (separate file)"},
        {"chkUTC", "UTC time (local if not checked)"},
        {"chkRememberWindowPosition", "Remember window position and size"},
    };
    for (const auto& [name, caption] : captions) {
        EXPECT_EQ(Find<QAbstractButton>(dialog, name)->text(), QString::fromUtf8(caption)) << name;
    }
    const struct {
        const char* name;
        const char* caption;
        const char* buddy; // the box its access key goes to
    } labels[] = {
        {"lblComPort", "Com &Port:", "cboComPort"},
        {"lblLogStartMinute", "Log Start Minute:", nullptr},
        {"lblLogOverlap", "Log overlap (minutes)", nullptr},
        {"lblDeviceName", "&Device Name:", "editDeviceName"},
        {"lblLocation", "&Location:", "editLocation"},
        {"lblCompany", "Co&mpany:", "editCompany"},
    };
    for (const auto& label : labels) {
        SCOPED_TRACE(label.name);
        auto* control = Find<QLabel>(dialog, label.name);
        EXPECT_EQ(control->text(), QString::fromUtf8(label.caption));
        if (label.buddy) {
            EXPECT_EQ(control->buddy(), Find<QWidget>(dialog, label.buddy));
        }
    }
}

TEST_F(FormTest, WindowIsFixedWithOnlyACloseBox) {
    TfrmSettings dialog(host);
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Quillon Settings"));
    EXPECT_EQ(dialog.size(), QSize(448, 446));
    EXPECT_EQ(dialog.minimumSize(), QSize(448, 446));
    EXPECT_EQ(dialog.maximumSize(), QSize(448, 446));
    const Qt::WindowFlags flags = dialog.windowFlags();
    EXPECT_TRUE(flags.testFlag(Qt::WindowCloseButtonHint));
    EXPECT_TRUE(
        flags.testFlag(Qt::CustomizeWindowHint)); // no title-bar buttons but those asked for
    EXPECT_FALSE(flags.testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowContextHelpButtonHint));

    const QFont font = dialog.font();
    ASSERT_FALSE(font.families().isEmpty());
    EXPECT_EQ(font.families().first(), QStringLiteral("Tahoma"));
    EXPECT_GT(font.families().size(), 1) << "a fallback where Tahoma is not installed";
    EXPECT_EQ(font.pointSize(), 8);
    // The controls take the dialog's font.
    EXPECT_EQ(Find<QCheckBox>(dialog, "chkUTC")->font().families(), font.families());
}

TEST_F(FormTest, PagesButtonsAndDesignedPortList) {
    TfrmSettings dialog(host); // not shown: the design, before any loading
    auto* pages = Find<QTabWidget>(dialog, "PageControl1");
    ASSERT_EQ(pages->count(), 4);
    EXPECT_EQ(pages->tabText(0), QStringLiteral("&General"));
    EXPECT_EQ(pages->widget(0)->objectName(), QStringLiteral("TabSheet1"));
    EXPECT_EQ(pages->tabText(1), QStringLiteral("COM&NAMES"));
    EXPECT_EQ(pages->widget(1)->objectName(), QStringLiteral("TabSheet5"));
    EXPECT_EQ(pages->tabText(2), QStringLiteral("&Health"));
    EXPECT_EQ(pages->tabText(3), QStringLiteral("&Audio"));
    EXPECT_EQ(pages->currentIndex(), 0);

    EXPECT_TRUE(Find<QPushButton>(dialog, "btnOk")->isDefault());
    EXPECT_FALSE(Find<QPushButton>(dialog, "btnCancel")->isDefault());

    // No names designed in: only the ports the system has are listed.
    auto* ports = Find<QComboBox>(dialog, "cboComPort");
    EXPECT_TRUE(ports->isEditable());
    EXPECT_EQ(ports->count(), 0);
    EXPECT_EQ(ports->currentText(), QString());
}

TEST_F(FormTest, TabOrder) {
    TfrmSettings dialog(host);
    const QStringList expected = {"PageControl1",
                                  "cboComPort",
                                  "editLogStartMinute",
                                  "editLogOverlapMinutes",
                                  "chkGoOnline",
                                  "chkLogDecodedData",
                                  "chkLogRawData",
                                  "chkUTC",
                                  "chkRememberWindowPosition",
                                  "btnBrowseForDataDir",
                                  "editDataDirectory",
                                  "editDeviceName",
                                  "editLocation",
                                  "editCompany",
                                  "btnOk",
                                  "btnCancel"};
    // The focus chain, from the page control round to it again, by the
    // controls' names (inner parts of composite controls have other names).
    QWidget* first = Find<QWidget>(dialog, "PageControl1");
    QStringList order;
    QWidget* w = first;
    do {
        if (expected.contains(w->objectName()) && !order.contains(w->objectName())) {
            order << w->objectName();
        }
        w = w->nextInFocusChain();
    } while (w != first);
    EXPECT_EQ(order, expected);
}

TEST_F(FormTest, AccessKeysMoveTheFocusAndPressButtons) {
    auto dialog = OpenDialog();
    int browses = 0;
    dialog->SetFolderPicker([&](const QString&, const QString&, bool) {
        ++browses;
        return QString();
    });
    dialog->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
    QTest::keyClick(dialog.get(), Qt::Key_P, Qt::AltModifier);
    EXPECT_TRUE(Find<QComboBox>(*dialog, "cboComPort")->hasFocus());
    // A button's access key presses it the way a click does, after a short flash.
    QTest::keyClick(dialog.get(), Qt::Key_D, Qt::AltModifier);
    EXPECT_TRUE(WaitUntil([&] { return browses == 1; }));
}

// The access key of a caption: the letter after a single '&', in lower case.
QChar AccessKey(const QString& caption) {
    for (qsizetype i = 0; i + 1 < caption.size(); ++i) {
        if (caption[i] != QLatin1Char('&')) {
            continue;
        }
        if (caption[i + 1] == QLatin1Char('&')) {
            ++i; // "&&" is a plain ampersand
            continue;
        }
        return caption[i + 1].toLower();
    }
    return {};
}

TEST_F(FormTest, NoAccessKeyIsTakenTwice) {
    TfrmSettings dialog(host);
    auto* pages = Find<QTabWidget>(dialog, "PageControl1");
    // Reachable from every page: the tabs and the buttons under the pages.
    QStringList everywhere = {Find<QPushButton>(dialog, "btnOk")->text(),
                              Find<QPushButton>(dialog, "btnCancel")->text()};
    for (int i = 0; i < pages->count(); ++i) {
        everywhere << pages->tabText(i);
    }
    for (int i = 0; i < pages->count(); ++i) {
        SCOPED_TRACE(pages->widget(i)->objectName().toStdString());
        QStringList captions = everywhere;
        for (QLabel* label : pages->widget(i)->findChildren<QLabel*>()) {
            captions << label->text();
        }
        for (QAbstractButton* button : pages->widget(i)->findChildren<QAbstractButton*>()) {
            captions << button->text();
        }
        QList<QChar> keys;
        for (const QString& caption : captions) {
            const QChar key = AccessKey(caption);
            if (key.isNull()) {
                continue;
            }
            EXPECT_FALSE(keys.contains(key))
                << "Alt+" << QString(key).toStdString() << " twice, in " << caption.toStdString();
            keys << key;
        }
    }
}

TEST_F(FormTest, AccessKeysOpenThePagesAndReachTheirBoxes) {
    auto dialog = OpenDialog();
    dialog->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
    auto* pages = Find<QTabWidget>(*dialog, "PageControl1");
    const struct {
        Qt::Key key;
        int page;
        const char* focus; // the box that then has the focus, if any
    } steps[] = {
        {Qt::Key_N, 1, nullptr},        {Qt::Key_D, 1, "editDeviceName"},
        {Qt::Key_L, 1, "editLocation"}, {Qt::Key_M, 1, "editCompany"},
        {Qt::Key_H, 2, nullptr},        {Qt::Key_G, 0, nullptr},
        {Qt::Key_P, 0, "cboComPort"},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(QKeySequence(step.key).toString().toStdString());
        QTest::keyClick(dialog.get(), step.key, Qt::AltModifier);
        EXPECT_EQ(pages->currentIndex(), step.page);
        if (step.focus) {
            EXPECT_TRUE(Find<QWidget>(*dialog, step.focus)->hasFocus());
        }
    }
}

TEST_F(FormTest, TypingStartsInThePortBoxOrAfterItWhileThePortIsOpen) {
    for (const bool connected : {false, true}) {
        SCOPED_TRACE(connected ? "port open" : "port closed");
        host.connected = connected;
        auto dialog = OpenDialog();
        dialog->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
        const char* first = connected ? "editLogStartMinute" : "cboComPort";
        EXPECT_TRUE(Find<QWidget>(*dialog, first)->hasFocus());
    }
}

} // namespace
