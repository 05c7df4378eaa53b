#pragma once
// What the settings dialog needs from the main window.

#include "settings/ini_functions.h"

#include <QStringList>

class ISettingsHost {
public:
    virtual ~ISettingsHost() = default;
    // Whether the main window's serial port is open right now.
    virtual bool PortConnected() const = 0;
    // Applies the stored settings (the main window's LoadSettings). May raise.
    virtual void LoadSettings() = 0;
    // The settings file the dialog shows and writes.
    virtual const TSettingsStore& SettingsStore() const = 0;
    // The serial ports to offer in the port box.
    virtual QStringList PortNames() const = 0;
};
