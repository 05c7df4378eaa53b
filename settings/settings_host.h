#pragma once
// What the settings dialog needs from the main window.

class ISettingsHost {
public:
    virtual ~ISettingsHost() = default;
    // Whether the main window's serial port is open right now.
    virtual bool PortConnected() const = 0;
    // Applies the stored settings (the main window's LoadSettings). May raise.
    virtual void LoadSettings() = 0;
};
