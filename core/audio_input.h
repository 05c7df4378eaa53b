#pragma once
// What the session asks of a sound card: to be named, opened and closed as a
// serial port is, and told the channel that carries the signal.

#include "serial/serial_port.h"

class IAudioInput : public ISerialPort {
public:
    // The channel that carries the signal, counted from 1. An open input
    // restarts on it at once (EComPort when that fails, input closed).
    virtual void SetChannel(int channel) = 0;
};
