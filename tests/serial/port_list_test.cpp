// The port lister on fake folders: a by-id folder of links to fake device
// nodes, a /dev with USB ttys, and a /sys/class/tty that says which built-in
// ports have a UART; and on this machine.

#include "serial/port_list.h"
#include "support/temp_dir.h"
#include "support/test_files.h"

#include <QFileInfo>
#include <filesystem>
#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

QString Q(const fs::path& path) {
    return QString::fromStdString(path.string());
}

class PortListTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const fs::path& folder : {byId, dev, sys}) {
            fs::create_directories(folder);
        }
        for (const char* node : {"ttyUSB0", "ttyUSB1", "ttyACM0"}) {
            WriteFile(dev / node, "");
        }
        // Links as udev makes them: relative to the by-id folder.
        fs::create_symlink("../dev/ttyUSB0", byId / "usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0");
        fs::create_symlink("../dev/ttyACM0", byId / "usb-Arduino__www.arduino.cc__0043_7563-if00");
        // An adapter unplugged a moment ago.
        fs::create_symlink("../dev/ttyUSB7", byId / "usb-Prolific_PL2303-if00-port0");
        // The built-in ports: a 16550A, an empty slot, and one without a type file.
        for (const auto& [name, type] :
             {std::pair{"ttyS0", "4\n"}, std::pair{"ttyS1", "0\n"}, std::pair{"ttyS10", "4\n"}}) {
            fs::create_directories(sys / name);
            WriteFile(sys / name / "type", type);
        }
    }

    TPortFolders Folders() const { return {Q(byId), Q(dev), Q(sys)}; }

    TempDir temp;
    fs::path byId = temp / "by-id";
    fs::path dev = temp / "dev";
    fs::path sys = temp / "sys";
};

TEST_F(PortListTest, StableNamesFirstThenTheKernelNamesOfPortsThatAreThere) {
    const QList<TSystemSerialPort> system = {
        {Q(dev / "ttyUSB0"), "FT232R USB UART", "FTDI"},
        {Q(dev / "ttyACM0"), "", "Arduino (www.arduino.cc)"},
        {Q(dev / "ttyS0"), "", ""},
        {Q(dev / "ttyS1"), "", ""},
        {Q(dev / "ttyS10"), "", ""},
        // No type file: offered only when the system knows what it is.
        {Q(dev / "ttyS2"), "", ""},
        {Q(dev / "ttyS3"), "Exar XR17V352", ""},
        // Any other port the system reports.
        {Q(dev / "ttyAMA0"), "", ""},
    };
    const QList<TSerialPortEntry> entries = ListSerialPorts(Folders(), system);

    QStringList paths;
    QStringList texts;
    for (const TSerialPortEntry& entry : entries) {
        paths << entry.Path;
        texts << entry.DisplayText;
    }
    const QString ftdi = Q(byId / "usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0");
    const QString arduino = Q(byId / "usb-Arduino__www.arduino.cc__0043_7563-if00");
    EXPECT_EQ(paths, QStringList({arduino, ftdi, Q(dev / "ttyACM0"), Q(dev / "ttyAMA0"),
                                  Q(dev / "ttyS0"), Q(dev / "ttyS10"), Q(dev / "ttyS3"),
                                  Q(dev / "ttyUSB0"), Q(dev / "ttyUSB1")}));
    EXPECT_EQ(texts, QStringList({
                         "usb-Arduino__www.arduino.cc__0043_7563-if00 \u2014 Arduino "
                         "(www.arduino.cc) (ttyACM0)",
                         "usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0 \u2014 FT232R USB UART "
                         "(ttyUSB0)",
                         "ttyACM0 \u2014 Arduino (www.arduino.cc)",
                         "ttyAMA0",
                         "ttyS0",
                         "ttyS10",
                         "ttyS3 \u2014 Exar XR17V352",
                         "ttyUSB0 \u2014 FT232R USB UART",
                         "ttyUSB1",
                     }));

    // The tooltip: the full path, where it leads, maker and model.
    ASSERT_GE(entries.size(), 2);
    EXPECT_EQ(entries[1].ToolTip,
              ftdi + "\n\u2192 " + Q(fs::canonical(dev / "ttyUSB0")) + "\nFTDI FT232R USB UART");
    EXPECT_EQ(entries[7].ToolTip, Q(dev / "ttyUSB0") + "\nFTDI FT232R USB UART");
    EXPECT_EQ(entries[8].ToolTip, Q(dev / "ttyUSB1"));
}

TEST_F(PortListTest, NothingThereListsNothing) {
    fs::remove_all(byId);
    fs::remove_all(dev);
    EXPECT_TRUE(ListSerialPorts(Folders(), {}).isEmpty());
    // Only empty built-in slots.
    EXPECT_TRUE(ListSerialPorts(Folders(), {{Q(dev / "ttyS1"), "", ""}}).isEmpty());
}

TEST_F(PortListTest, OneNodeNamedTwiceIsListedOnce) {
    // The system reports the node under another name of the same folder.
    const fs::path alias = temp / "alias";
    fs::create_symlink(dev, alias);
    const QList<TSerialPortEntry> entries =
        ListSerialPorts(Folders(), {{Q(alias / "ttyUSB1"), "CP2102", "Silicon Labs"}});
    int usb1 = 0;
    for (const TSerialPortEntry& entry : entries) {
        if (QFileInfo(entry.Path).fileName() == "ttyUSB1") {
            ++usb1;
            EXPECT_EQ(entry.DisplayText, QStringLiteral("ttyUSB1 \u2014 CP2102"));
        }
    }
    EXPECT_EQ(usb1, 1);
}

TEST_F(PortListTest, EachGroupIsSortedWithoutRegardToCase) {
    // Byte order would put every capital first.
    for (const char* link : {"usb-b", "usb-A", "usb-C"}) {
        fs::create_symlink("../dev/ttyUSB0", byId / link);
    }
    const QList<TSystemSerialPort> system = {
        {Q(dev / "ttyacm5"), "", ""}, {Q(dev / "ttyS0"), "", ""}, {Q(dev / "ttyAMA0"), "", ""}};
    QStringList names;
    for (const TSerialPortEntry& entry : ListSerialPorts(Folders(), system)) {
        names << QFileInfo(entry.Path).fileName();
    }
    EXPECT_EQ(names, QStringList({"usb-A", "usb-Arduino__www.arduino.cc__0043_7563-if00", "usb-b",
                                  "usb-C", "usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0",
                                  "ttyACM0", "ttyacm5", "ttyAMA0", "ttyS0", "ttyUSB0", "ttyUSB1"}));
}

TEST(PortListOnThisMachine, OffersOnlyDevicesThatExist) {
    for (const TSerialPortEntry& entry : ListSerialPorts()) {
        SCOPED_TRACE(entry.Path.toStdString());
        EXPECT_TRUE(QFileInfo::exists(entry.Path));
        EXPECT_FALSE(entry.DisplayText.isEmpty());
        EXPECT_TRUE(entry.ToolTip.startsWith(entry.Path));
    }
}

} // namespace
