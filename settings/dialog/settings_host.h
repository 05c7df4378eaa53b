#pragma once
// What the settings dialog needs from the main window.

#include "settings/ini_functions.h"

#include <QList>
#include <QString>

// One serial port the port box offers.
struct TPortChoice {
    QString Path;    // what the box takes, and stores, when the port is chosen
    QString Text;    // how the list shows it, e.g. with the adapter's model
    QString ToolTip; // the full path and what it leads to

    bool operator==(const TPortChoice&) const = default;
};

class ISettingsHost {
public:
    virtual ~ISettingsHost() = default;
    // Whether the main window's serial port is open right now.
    virtual bool PortConnected() const = 0;
    // Applies the stored settings (the main window's LoadSettings). May raise.
    virtual void LoadSettings() = 0;
    // The settings file the dialog shows and writes.
    virtual const TSettingsStore& SettingsStore() const = 0;
    // The serial ports present now; asked again each time the port list opens.
    virtual QList<TPortChoice> PortNames() const = 0;
};
