#pragma once
// Stands in for the main window: says whether the port is open, offers a list
// of ports (counting the times it is asked) and counts the calls of
// LoadSettings, which may be made to fail.

#include "settings/dialog/settings_host.h"

#include <functional>

class FakeSettingsHost : public ISettingsHost {
public:
    bool PortConnected() const override { return connected; }
    void LoadSettings() override {
        ++loadSettingsCalls;
        if (onLoadSettings) {
            onLoadSettings();
        }
    }

    const TSettingsStore& SettingsStore() const override { return store; }
    QList<TPortChoice> PortNames() const override {
        ++portNamesCalls;
        return portNames;
    }

    TSettingsStore store;
    QList<TPortChoice> portNames{
        {"/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0",
         "usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0 \u2014 FT232R USB UART (ttyUSB0)",
         "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0\n\u2192 /dev/ttyUSB0\n"
         "FTDI FT232R USB UART"},
        {"/dev/ttyS0", "ttyS0", "/dev/ttyS0"},
        {"/dev/ttyUSB0", "ttyUSB0 \u2014 FT232R USB UART", "/dev/ttyUSB0\nFTDI FT232R USB UART"},
    };
    mutable int portNamesCalls = 0;
    bool connected = false;
    int loadSettingsCalls = 0;
    std::function<void()> onLoadSettings;
};
