#pragma once
// The serial line to the time-code device, on Qt SerialPort. It lives on the
// user-interface thread and reads whenever the port announces received bytes,
// so modal windows keep receiving. It never transmits.

#include "serial/serial_port.h"

#include <QObject>
#include <QSerialPort>
#include <QString>
#include <functional>
#include <string_view>

class TComPort : public QObject, public ISerialPort {
    Q_OBJECT

public:
    explicit TComPort(QObject* parent = nullptr);
    ~TComPort() override;

    // Every block read from the port, in order. Must not throw: the owner puts
    // its own error boundary inside (an error that leaves it anyway is dropped
    // here, so that it never crosses Qt's event delivery).
    std::function<void(std::string_view bytes)> OnBytes;
    // The port closed itself because the device went away (unplugged adapter,
    // far end gone); called once per such close, after Connected() turned false.
    std::function<void(const TPortProblem& problem)> OnClosedByFault;

    // A bare name (ttyUSB0) is a device under /dev; a name with a '/' is a path
    // used as given (symlinks, pseudo-terminals).
    void SetPort(const std::u16string& name) override;
    std::u16string Port() const override { return name_; }
    void SetBaudRate(int baudRate) override;
    void SetParityNone() override;
    void SetOneStopBit() override;

    // Raises EComPort with the system's error number when the port cannot be
    // opened; the port stays closed.
    void Open() override;
    void Close() override;
    bool Connected() const override { return port_.isOpen(); }
    // Hands OnBytes everything received so far: what Qt SerialPort holds and
    // what still waits in the kernel, until none is left. Never blocks; for a
    // stop, so that no byte that came before it is lost.
    void ReadWaiting();

    // The device path that Open uses for the present name.
    QString SystemLocation() const;

    // Line settings as they stand (for the settings shown and for checks).
    qint32 BaudRate() const { return port_.baudRate(); }
    QSerialPort::DataBits DataBits() const { return port_.dataBits(); }
    QSerialPort::Parity Parity() const { return port_.parity(); }
    QSerialPort::StopBits StopBits() const { return port_.stopBits(); }
    QSerialPort::FlowControl FlowControl() const { return port_.flowControl(); }

private:
    void ReadAvailable();
    void Deliver(const char* bytes, size_t size);
    void HandleError(QSerialPort::SerialPortError error);
    void CloseAfterFault(quint64 opening, const TPortProblem& problem);
    int OpenErrorNumber(QSerialPort::SerialPortError error) const;
    static TPortProblem FaultProblem(QSerialPort::SerialPortError error, const QString& text);

    QSerialPort port_;
    std::u16string name_ = u"COM8";
    // Counts the openings, so that a fault close queued for one opening never
    // closes a later one.
    quint64 opening_ = 0;
    bool faultCloseQueued_ = false;
    // While Open runs: the errno that Qt SerialPort's failing step left.
    bool openInProgress_ = false;
    int openErrno_ = 0;
};
