#pragma once
// Typed reads and writes of the catalogued settings: every key name, default
// and flag rule comes from the settings catalogue.

#include "settings/ini_functions.h"
#include "settings/settings_catalogue.h"
#include "settings/settings_snapshot.h"

#include <string>
#include <string_view>

// The stored text, or the reader's default.
std::u16string ReadSetting(const TSettingsStore& store, ESetting setting, EReader reader);
// A flag by the reader's rule.
bool ReadFlag(const TSettingsStore& store, ESetting setting, EReader reader);

void WriteSetting(const TSettingsStore& store, ESetting setting, std::u16string_view value);
// Flags are stored as "1" and "0".
void WriteFlag(const TSettingsStore& store, ESetting setting, bool on);

// What the settings step applies: the port name, the runtime copies, and
// whether to go online at once.
struct TStoredRuntimeSettings {
    std::u16string PortName;
    std::u16string DataDirectory;
    std::u16string LogStartMinute;
    std::u16string LogOverlap; // shown and checked only
    bool UseUTC = false;
    bool LogDecodedData = false;
    bool LogRawData = false;
    bool GoOnlineAtStartup = false;
    // The clock health settings, as stored; the session turns them into values.
    bool LogHealthData = false;
    std::u16string ParityCheck;
    std::u16string OffsetSign;
    std::u16string LatencyCorrectionMs;
    std::u16string MetricsAddress;
    // Where the time code comes from, and the sound card's settings.
    std::u16string Input;
    std::u16string AudioDevice;
    std::u16string AudioChannel;
    std::u16string AudioLatencyCorrectionUs;
};
// One read of the file for all of them.
TStoredRuntimeSettings ReadRuntimeSettings(const TSettingsStore& store);
TStoredRuntimeSettings ReadRuntimeSettings(const TSettingsSnapshot& snapshot);

// The main window's outer frame, as stored texts (converted by the window,
// which decides what a bad value does).
struct TStoredGeometry {
    std::u16string Top;
    std::u16string Left;
    std::u16string Width;
    std::u16string Height;
};
bool RememberWindowPosition(const TSettingsStore& store);
TStoredGeometry ReadWindowGeometry(const TSettingsStore& store);
void WriteWindowGeometry(const TSettingsStore& store, int top, int left, int width, int height);
