#pragma once
// A port (and a sound card) for tests of the session's rules that need no
// line: it records what it is told and can be made to refuse opening.

#include "core/audio_input.h"
#include "serial/serial_port.h"

#include <cerrno>
#include <string>
#include <vector>

template <class TBase> class TFakePort : public TBase {
public:
    void SetPort(const std::u16string& name) override {
        calls.push_back("SetPort");
        if (connected && name != port) {
            connected = false;
            port = name;
            Open();
            return;
        }
        port = name;
    }
    std::u16string Port() const override { return port; }
    void SetBaudRate(int rate) override { baudRate = rate; }
    void SetParityNone() override {}
    void SetOneStopBit() override {}
    void Open() override {
        calls.push_back("Open");
        if (connected) {
            return;
        }
        if (refuseOpen) {
            throw EComPort(refusal);
        }
        connected = true;
    }
    void Close() override {
        calls.push_back("Close");
        connected = false;
    }
    bool Connected() const override { return connected; }

    std::u16string port = u"COM8";
    int baudRate = 9600;
    bool connected = false;
    bool refuseOpen = false;
    // The error number a refused open gives.
    int refusal = ENOENT;
    std::vector<std::string> calls;
};

using TFakeSerialPort = TFakePort<ISerialPort>;

// A sound card that records its channel besides what a port records.
class TFakeAudioInput : public TFakePort<IAudioInput> {
public:
    TFakeAudioInput() { port = u"default"; }
    void SetInput(const std::u16string& device, int value) override {
        this->SetPort(device);
        channel = value;
    }
    int channel = 1;
};
