#pragma once
// What the session asks of a sound card: to be named, opened and closed as a
// serial port is, and told the channel that carries the signal.

#include "serial/serial_port.h"

class IAudioInput : public ISerialPort {
public:
    // The device and the channel that carries the signal, counted from 1,
    // together: an open input that either changed restarts once, at once
    // (EComPort when that fails, input closed).
    virtual void SetInput(const std::u16string& device, int channel) = 0;
};
