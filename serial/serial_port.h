#pragma once
// What the rest of the program relies on from the serial port.

#include <stdexcept>
#include <string>

// A port that could not be opened: "Unable to open com port (Error: <errno>)".
class EComPort : public std::runtime_error {
public:
    explicit EComPort(int errorCode);
    int ErrorCode() const { return errorCode_; }

private:
    int errorCode_;
};

// Why a port is not open, as data: the window words it.
struct TPortProblem {
    enum class EKind {
        None,
        OpenFailed,       // Errno tells why
        DeviceRemoved,    // unplugged adapter, far end gone
        StoppedAnswering, // reads fail
        Other,            // Detail holds the system's own text
    };
    EKind Kind = EKind::None;
    int Errno = 0;
    std::string Detail;
};

class ISerialPort {
public:
    virtual ~ISerialPort() = default;

    // Closed: stored for the next open. Open and different: closed and opened
    // again at once under the new name (EComPort when that fails, port closed).
    virtual void SetPort(const std::u16string& name) = 0;
    virtual std::u16string Port() const = 0;
    // Line settings; an open port takes a changed value at once.
    virtual void SetBaudRate(int baudRate) = 0;
    virtual void SetParityNone() = 0;
    virtual void SetOneStopBit() = 0;

    // Open on an open port and close on a closed port do nothing.
    virtual void Open() = 0;
    virtual void Close() = 0;
    virtual bool Connected() const = 0;
};
