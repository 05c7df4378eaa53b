#pragma once
// The serial ports worth offering in the port box: the stable names under
// /dev/serial/by-id, then the kernel's own names of USB adapters and of the
// built-in ports that the hardware really backs.

#include <QList>
#include <QString>

// Where the lister looks; tests point these at folders of their own.
struct TPortFolders {
    // Symbolic links named after each USB adapter's maker, model and serial
    // number, kept by udev; they point at the adapter's tty.
    QString ById = QStringLiteral("/dev/serial/by-id");
    // Device nodes, scanned for ttyUSB* and ttyACM* the system list may miss.
    QString Dev = QStringLiteral("/dev");
    // The kernel's tty folder: <name>/type tells whether a ttyS port has a UART.
    QString SysClassTty = QStringLiteral("/sys/class/tty");
};

// One serial device as the system describes it.
struct TSystemSerialPort {
    QString Location; // device path, e.g. /dev/ttyUSB0
    QString Description;
    QString Manufacturer;
};

// One entry of the port box.
struct TSerialPortEntry {
    QString Path;        // what the box takes and stores when the entry is chosen
    QString DisplayText; // "usb-FTDI_..._A50285BI-if00-port0 — FT232R USB UART (ttyUSB0)"
    QString ToolTip;     // the full path, the device it leads to, maker and model

    bool operator==(const TSerialPortEntry&) const = default;
};

// The serial devices Qt SerialPort reports.
QList<TSystemSerialPort> SystemSerialPorts();

// The by-id links first, then the kernel names, each group sorted without
// regard to case. A kernel name is offered when the system reports it or it is
// a ttyUSB*/ttyACM* node, except a ttyS* whose type in SysClassTty is 0: the
// kernel makes ttyS0..31 on most PCs whether or not a UART is there. The type
// is the one TIOCGSERIAL reports, read without opening the port (an open would
// raise DTR on a device that is there). A ttyS* without a type file is
// offered when the system names its maker or model. Dangling by-id links
// (the adapter was unplugged) are left out. Empty when nothing is found.
QList<TSerialPortEntry> ListSerialPorts(const TPortFolders& folders,
                                        const QList<TSystemSerialPort>& system);
// The same for this machine.
QList<TSerialPortEntry> ListSerialPorts();
