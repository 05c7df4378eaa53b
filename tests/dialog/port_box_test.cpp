// The port box: the ports present each time its list opens, shown with their
// models; choosing one takes its full path, which is what OK stores; the
// tooltip names the device, also while the box is locked.

#include "dialog/dialog_fixture.h"
#include "support/qt_wait.h"
#include "support/test_files.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QHelpEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolTip>

namespace {

const QString ById =
    QStringLiteral("/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0");

class PortBoxTest : public DialogTest {
protected:
    QComboBox* PortBox(QWidget& dialog) { return Find<QComboBox>(dialog, "cboComPort"); }

    QString Stored() const {
        return QString::fromStdU16String(
            host.store.ReadIniString(u"General", u"Com port", u"<missing>"));
    }

    // The rows as the open list shows them, and their tooltips.
    static QStringList Shown(const QComboBox* box, int role = Qt::DisplayRole) {
        QStringList rows;
        for (int i = 0; i < box->count(); ++i) {
            rows << box->view()->model()->index(i, 0).data(role).toString();
        }
        return rows;
    }
};

TEST_F(PortBoxTest, ListShowsModelsAndChoosingAPortTakesItsPath) {
    WriteTestSettings(iniPath, {{ESetting::ComPort, "ttyS1"}, {ESetting::DataDirectory, "/"}});
    auto dialog = OpenDialog();
    QComboBox* box = PortBox(*dialog);
    EXPECT_EQ(Shown(box), QStringList({host.portNames[0].Text, host.portNames[1].Text,
                                       host.portNames[2].Text}));
    EXPECT_EQ(Shown(box, Qt::ToolTipRole),
              QStringList({host.portNames[0].ToolTip, host.portNames[1].ToolTip,
                           host.portNames[2].ToolTip}));

    // Chosen from the open list: the first row, then Enter.
    box->showPopup();
    QAbstractItemView* list = box->view();
    ASSERT_TRUE(WaitUntil([&] { return list->isVisible(); }));
    QTest::keyClick(list, Qt::Key_Home);
    QTest::keyClick(list, Qt::Key_Return);
    ASSERT_TRUE(WaitUntil([&] { return !list->isVisible(); }));
    EXPECT_EQ(box->currentText(), ById);
    EXPECT_EQ(box->lineEdit()->text(), ById);

    Find<QPushButton>(*dialog, "btnOk")->click();
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(Stored(), ById);
}

TEST_F(PortBoxTest, ListIsAskedForAgainEachTimeItOpensAndTheTextStays) {
    auto dialog = OpenDialog();
    QComboBox* box = PortBox(*dialog);
    EXPECT_EQ(host.portNamesCalls, 1);

    // An adapter plugged in and the built-in port gone while the dialog is open.
    host.portNames.removeAt(1);
    host.portNames.append({"/dev/ttyACM0", "ttyACM0 \u2014 Arduino Uno", "/dev/ttyACM0"});
    box->setEditText(QStringLiteral("/dev/ttyXR7"));
    box->showPopup();
    EXPECT_EQ(host.portNamesCalls, 2);
    EXPECT_EQ(Shown(box, Qt::EditRole),
              QStringList({ById, QStringLiteral("/dev/ttyUSB0"), QStringLiteral("/dev/ttyACM0")}));
    EXPECT_EQ(box->currentText(), QStringLiteral("/dev/ttyXR7"));
    box->hidePopup();

    // A listed text makes its row the current one, so the open list starts there.
    box->setEditText(QStringLiteral("/dev/ttyACM0"));
    host.portNames.prepend({"/dev/ttyACM1", "ttyACM1", "/dev/ttyACM1"});
    box->showPopup();
    EXPECT_EQ(host.portNamesCalls, 3);
    EXPECT_EQ(box->currentIndex(), 3);
    EXPECT_EQ(box->currentText(), QStringLiteral("/dev/ttyACM0"));
    box->hidePopup();

    // Nothing found: an empty list, never names that do not exist here.
    host.portNames.clear();
    box->showPopup();
    EXPECT_EQ(box->count(), 0);
    EXPECT_EQ(box->currentText(), QStringLiteral("/dev/ttyACM0"));
    box->hidePopup();
}

TEST_F(PortBoxTest, OpenListIsWideEnoughToReadEveryEntry) {
    auto dialog = OpenDialog();
    QComboBox* box = PortBox(*dialog);
    box->showPopup();
    QAbstractItemView* list = box->view();
    ASSERT_TRUE(WaitUntil([&] { return list->isVisible(); }));
    for (int i = 0; i < box->count(); ++i) {
        const QModelIndex index = list->model()->index(i, 0);
        const int needed = list->fontMetrics().horizontalAdvance(index.data().toString());
        EXPECT_GE(list->viewport()->width(), needed) << index.data().toString().toStdString();
    }
    EXPECT_GT(list->width(), box->width());
    box->hidePopup();
}

TEST_F(PortBoxTest, BoxGrowsIntoTheFreeSpaceBesideItAndCoversNothing) {
    TfrmSettings dialog(host);
    QComboBox* box = PortBox(dialog);
    QWidget* page = box->parentWidget();
    EXPECT_GT(box->width(), 57);
    EXPECT_LE(box->geometry().right(), page->width());
    for (QWidget* other : page->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (other != box) {
            EXPECT_FALSE(box->geometry().intersects(other->geometry()))
                << other->objectName().toStdString();
        }
    }
}

TEST_F(PortBoxTest, ToolTipGivesTheFullPathAlsoWhileTheBoxIsLocked) {
    const struct {
        const char* stored;
        QString toolTip;
    } cases[] = {
        // Listed: what the list knows about it.
        {"/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0",
         "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0\n\u2192 /dev/ttyUSB0\n"
         "FTDI FT232R USB UART"},
        // Not listed: the device the name means.
        {"ttyUSB3", "/dev/ttyUSB3"},
        {"/dev/serial/by-path/pci-0000:00:14.0-usb-0:2:1.0-port0",
         "/dev/serial/by-path/pci-0000:00:14.0-usb-0:2:1.0-port0"},
    };
    for (const bool connected : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.stored) + (connected ? ", port open" : ", port closed"));
            WriteTestSettings(iniPath, {{ESetting::ComPort, c.stored}});
            host.connected = connected;
            auto dialog = OpenDialog();
            QComboBox* box = PortBox(*dialog);
            EXPECT_EQ(box->isEnabled(), !connected);
            EXPECT_EQ(box->currentText(), QString::fromUtf8(c.stored));
            EXPECT_EQ(box->toolTip(), c.toolTip);

            // Hovering the box's text shows it, locked or not.
            QLineEdit* line = box->lineEdit();
            const QPoint at = line->rect().center();
            QHelpEvent hover(QEvent::ToolTip, at, line->mapToGlobal(at));
            QApplication::sendEvent(line, &hover);
            EXPECT_TRUE(WaitUntil([&] { return QToolTip::isVisible(); }));
            EXPECT_EQ(QToolTip::text(), c.toolTip);
            QToolTip::hideText();
        }
    }
}

TEST_F(PortBoxTest, TypedTextIsStoredExactly) {
    // The list holds /dev/ttyUSB0: a text that differs by case names another
    // device and is not completed to it.
    const QString typed[] = {QStringLiteral("/dev/ttyUSB0"), QStringLiteral("/dev/ttyu"),
                             QStringLiteral("ttyAMA0"), QStringLiteral("./pts link"),
                             QStringLiteral("COM9")};
    for (const QString& text : typed) {
        SCOPED_TRACE(text.toStdString());
        WriteTestSettings(iniPath, {{ESetting::DataDirectory, "/"}});
        auto dialog = OpenDialog();
        QComboBox* box = PortBox(*dialog);
        box->lineEdit()->selectAll();
        QTest::keyClicks(box->lineEdit(), text);
        // The list opening in between keeps what was typed.
        box->showPopup();
        box->hidePopup();
        Find<QPushButton>(*dialog, "btnOk")->click();
        EXPECT_FALSE(dialog->isVisible());
        EXPECT_EQ(Stored(), text);
    }
}

} // namespace
