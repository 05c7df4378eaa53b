#pragma once
// Stands in for the main window: says whether the port is open and counts
// the calls of LoadSettings, which may be made to fail.

#include "settings/settings_host.h"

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
    QStringList PortNames() const override { return portNames; }

    TSettingsStore store;
    QStringList portNames{"ttyS0", "ttyUSB0"};
    bool connected = false;
    int loadSettingsCalls = 0;
    std::function<void()> onLoadSettings;
};
