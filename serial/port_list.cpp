#include "serial/port_list.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSerialPortInfo>
#include <algorithm>

namespace {

const QString Dash = QStringLiteral(" \u2014 ");

bool ByName(const QString& a, const QString& b) {
    return QString::compare(a, b, Qt::CaseInsensitive) < 0;
}

// Two names of one device node compare by where they lead.
QString Canonical(const QString& path) {
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return canonical.isEmpty() ? path : canonical;
}

const TSystemSerialPort* Find(const QList<TSystemSerialPort>& system, const QString& device) {
    for (const TSystemSerialPort& port : system) {
        if (port.Location == device || Canonical(port.Location) == device) {
            return &port;
        }
    }
    return nullptr;
}

// "FT232R USB UART", else the maker; empty when the system knows neither.
QString Model(const TSystemSerialPort* port) {
    if (!port) {
        return {};
    }
    return port->Description.isEmpty() ? port->Manufacturer : port->Description;
}

// The maker and model on one line, for a tooltip; empty when unknown.
QString MakerAndModel(const TSystemSerialPort* port) {
    if (!port) {
        return {};
    }
    QStringList parts;
    for (const QString& part : {port->Manufacturer, port->Description}) {
        if (!part.isEmpty() && !parts.contains(part)) {
            parts << part;
        }
    }
    return parts.join(QLatin1Char(' '));
}

QString ToolTip(QStringList lines, const TSystemSerialPort* port) {
    if (const QString maker = MakerAndModel(port); !maker.isEmpty()) {
        lines << maker;
    }
    return lines.join(QLatin1Char('\n'));
}

QList<TSerialPortEntry> ByIdEntries(const TPortFolders& folders,
                                    const QList<TSystemSerialPort>& system) {
    QList<TSerialPortEntry> entries;
    const QDir byId(folders.ById);
    const QStringList names =
        byId.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& name : names) {
        const QString path = byId.absoluteFilePath(name);
        const QString device = QFileInfo(path).canonicalFilePath();
        if (device.isEmpty()) {
            continue; // the adapter is gone; udev removes the link soon
        }
        const TSystemSerialPort* port = Find(system, device);
        const QString tty = QFileInfo(device).fileName();
        const QString model = Model(port);
        TSerialPortEntry entry;
        entry.Path = path;
        entry.DisplayText = model.isEmpty()
                                ? QStringLiteral("%1 (%2)").arg(name, tty)
                                : QStringLiteral("%1%2%3 (%4)").arg(name, Dash, model, tty);
        entry.ToolTip = ToolTip({path, QStringLiteral("\u2192 ") + device}, port);
        entries << entry;
    }
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
        return ByName(QFileInfo(a.Path).fileName(), QFileInfo(b.Path).fileName());
    });
    return entries;
}

bool IsBuiltInPort(const QString& name) {
    return name.size() > 4 && name.startsWith(QLatin1String("ttyS")) && name[4].isDigit();
}

// Whether a ttyS port has a UART behind it.
bool Answers(const TPortFolders& folders, const QString& name, const TSystemSerialPort* port) {
    QFile typeFile(QDir(folders.SysClassTty).filePath(name + QStringLiteral("/type")));
    if (typeFile.open(QIODevice::ReadOnly)) {
        bool isNumber = false;
        const int type = typeFile.readAll().trimmed().toInt(&isNumber);
        return isNumber && type != 0; // 0 is PORT_UNKNOWN
    }
    return !Model(port).isEmpty();
}

QList<TSerialPortEntry> KernelEntries(const TPortFolders& folders,
                                      const QList<TSystemSerialPort>& system) {
    QStringList locations;
    for (const TSystemSerialPort& port : system) {
        locations << port.Location;
    }
    const QDir dev(folders.Dev);
    for (const QString& name : dev.entryList({QStringLiteral("ttyUSB*"), QStringLiteral("ttyACM*")},
                                             QDir::AllEntries | QDir::System)) {
        locations << dev.absoluteFilePath(name);
    }
    QList<TSerialPortEntry> entries;
    QStringList seen;
    for (const QString& location : locations) {
        const QString device = Canonical(location);
        if (seen.contains(device)) {
            continue;
        }
        seen << device;
        const QString name = QFileInfo(location).fileName();
        const TSystemSerialPort* port = Find(system, device);
        if (IsBuiltInPort(name) && !Answers(folders, name, port)) {
            continue;
        }
        const QString model = Model(port);
        TSerialPortEntry entry;
        entry.Path = location;
        entry.DisplayText = model.isEmpty() ? name : name + Dash + model;
        entry.ToolTip = ToolTip({location}, port);
        entries << entry;
    }
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
        return ByName(QFileInfo(a.Path).fileName(), QFileInfo(b.Path).fileName());
    });
    return entries;
}

} // namespace

QList<TSystemSerialPort> SystemSerialPorts() {
    QList<TSystemSerialPort> ports;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
        ports.append({info.systemLocation(), info.description(), info.manufacturer()});
    }
    return ports;
}

QList<TSerialPortEntry> ListSerialPorts(const TPortFolders& folders,
                                        const QList<TSystemSerialPort>& system) {
    return ByIdEntries(folders, system) + KernelEntries(folders, system);
}

QList<TSerialPortEntry> ListSerialPorts() {
    return ListSerialPorts(TPortFolders{}, SystemSerialPorts());
}
