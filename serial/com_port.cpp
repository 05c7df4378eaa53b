#include "serial/com_port.h"

#include <QFileInfo>
#include <QMetaObject>
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

TComPort::TComPort(QObject* parent) : QObject(parent) {
    // The line settings the device uses: 9600 baud, 8N1, no handshake.
    port_.setPortName(SystemLocation());
    port_.setBaudRate(QSerialPort::Baud9600);
    port_.setDataBits(QSerialPort::Data8);
    port_.setParity(QSerialPort::NoParity);
    port_.setStopBits(QSerialPort::OneStop);
    port_.setFlowControl(QSerialPort::NoFlowControl);

    connect(&port_, &QSerialPort::readyRead, this, &TComPort::ReadAvailable);
    connect(&port_, &QSerialPort::errorOccurred, this, &TComPort::HandleError);
}

TComPort::~TComPort() {
    disconnect(&port_, nullptr, this, nullptr);
    port_.close();
}

QString TComPort::SystemLocation() const {
    const QString name = QString::fromStdU16String(name_);
    if (name.contains(QLatin1Char('/'))) {
        return QFileInfo(name).absoluteFilePath();
    }
    return QStringLiteral("/dev/") + name;
}

void TComPort::SetPort(const std::u16string& name) {
    if (name == name_) {
        return;
    }
    name_ = name;
    if (!port_.isOpen()) {
        return;
    }
    Close();
    Open();
}

void TComPort::SetBaudRate(int baudRate) {
    if (port_.baudRate() != baudRate) {
        port_.setBaudRate(baudRate);
    }
}

void TComPort::SetParityNone() {
    if (port_.parity() != QSerialPort::NoParity) {
        port_.setParity(QSerialPort::NoParity);
    }
}

void TComPort::SetOneStopBit() {
    if (port_.stopBits() != QSerialPort::OneStop) {
        port_.setStopBits(QSerialPort::OneStop);
    }
}

void TComPort::Open() {
    if (port_.isOpen()) {
        return;
    }
    // A NUL would cut the device path short (and sends Qt's lock file handling
    // into a loop): no device has such a name.
    if (name_.find(u'\0') != std::u16string::npos) {
        throw EComPort(EINVAL);
    }
    port_.setPortName(SystemLocation());
    openInProgress_ = true;
    openErrno_ = 0;
    // Read and write, exclusive: Qt SerialPort takes the device's lock file and
    // TIOCEXCL, so a port that another program holds fails at once.
    const bool opened = port_.open(QIODevice::ReadWrite);
    openInProgress_ = false;
    if (!opened) {
        const int errorNumber = OpenErrorNumber(port_.error());
        port_.clearError();
        throw EComPort(errorNumber);
    }
    ++opening_;
    faultCloseQueued_ = false;
    // DTR and RTS off. A pseudo-terminal has no modem lines and refuses both
    // with an unsupported-operation error; the line works all the same.
    port_.setDataTerminalReady(false);
    port_.setRequestToSend(false);
    port_.clearError();
}

void TComPort::Close() {
    if (port_.isOpen()) {
        port_.close();
        port_.clearError();
    }
}

int TComPort::OpenErrorNumber(QSerialPort::SerialPortError error) const {
    // Qt SerialPort reports its own error kinds, not errno; an open of the
    // device node tells which system error stands in the way.
    const QByteArray path = QFile::encodeName(SystemLocation());
    const int fd = ::open(path.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return errno;
    }
    ::close(fd);
    if (error == QSerialPort::PermissionError || error == QSerialPort::OpenError) {
        // The device opens, but its lock file belongs to another opener.
        return EBUSY;
    }
    if (openErrno_ != 0) {
        // The device opened but refused the line settings.
        return openErrno_;
    }
    return error == QSerialPort::DeviceNotFoundError ? ENOENT : EIO;
}

void TComPort::ReadAvailable() {
    // Also picks up bytes that came in while a packet handler ran a modal
    // window: Qt SerialPort announces no bytes while this runs.
    while (port_.isOpen() && port_.bytesAvailable() > 0) {
        const QByteArray block = port_.readAll();
        if (block.isEmpty()) {
            return;
        }
        Deliver(block.constData(), static_cast<size_t>(block.size()));
    }
}

void TComPort::ReadWaiting() {
    // Qt SerialPort's buffer holds the older bytes; the kernel's come after.
    ReadAvailable();
    if (!port_.isOpen()) {
        return;
    }
    // Only what the kernel holds now: a device that keeps sending must not
    // keep the stop from ending.
    const int fd = static_cast<int>(port_.handle());
    int held = 0;
    if (::ioctl(fd, FIONREAD, &held) != 0) {
        return;
    }
    char chunk[4096];
    for (size_t left = static_cast<size_t>(std::max(held, 0)); left > 0 && port_.isOpen();) {
        const ssize_t n = ::read(fd, chunk, std::min(left, sizeof chunk));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            // Empty after all (the descriptor does not block), or the far end is gone.
            return;
        }
        left -= static_cast<size_t>(n);
        Deliver(chunk, static_cast<size_t>(n));
    }
}

void TComPort::Deliver(const char* bytes, size_t size) {
    if (!OnBytes) {
        return;
    }
    try {
        OnBytes(std::string_view(bytes, size));
    } catch (...) {
        // The owner's handler reports its own errors; none may reach Qt.
    }
}

void TComPort::HandleError(QSerialPort::SerialPortError error) {
    if (openInProgress_) {
        // Taken before anything else can change errno.
        openErrno_ = errno;
        return;
    }
    // Line errors (parity, framing, break) and refused modem-line calls are
    // ignored. When the device goes away, Qt SerialPort 6.4 reports a read
    // error on every turn of the event loop, readyRead never comes again and
    // the port stays open: so the first such error closes the port, once, and
    // outside the error signal's own call chain.
    if (!port_.isOpen() || faultCloseQueued_) {
        return;
    }
    if (error != QSerialPort::ReadError && error != QSerialPort::ResourceError &&
        error != QSerialPort::UnknownError) {
        return;
    }
    faultCloseQueued_ = true;
    const quint64 opening = opening_;
    const TPortProblem problem = FaultProblem(error, port_.errorString());
    QMetaObject::invokeMethod(
        this, [this, opening, problem] { CloseAfterFault(opening, problem); },
        Qt::QueuedConnection);
}

void TComPort::CloseAfterFault(quint64 opening, const TPortProblem& problem) {
    if (opening != opening_ || !port_.isOpen()) {
        // Closed (and perhaps opened again) by a command in the meantime.
        return;
    }
    Close();
    if (OnClosedByFault) {
        try {
            OnClosedByFault(problem);
        } catch (...) {
            // As for OnBytes: nothing reaches Qt.
        }
    }
}

TPortProblem TComPort::FaultProblem(QSerialPort::SerialPortError error, const QString& text) {
    const int err = errno;
    switch (error) {
    case QSerialPort::ResourceError:
        return {TPortProblem::EKind::DeviceRemoved, err, {}};
    case QSerialPort::ReadError:
        return {TPortProblem::EKind::StoppedAnswering, err, {}};
    default:
        return {TPortProblem::EKind::Other, err, text.toStdString()};
    }
}
