#pragma once
// The stored settings checked for values that can never work, the clock
// health settings they hold, and the log names they make.

#include "health/health_settings.h"
#include "logs/log_naming.h"
#include "settings/setting_values.h"
#include "settings/settings_catalogue.h"
#include "settings/typed_settings.h"

#include <string>
#include <vector>

// A stored value that cannot work as it stands; the program goes on with the
// setting's default behaviour (for the Log Start Minute: logs never rotate).
struct TSettingProblem {
    ESetting Setting;
    std::u16string Value;
    friend bool operator==(const TSettingProblem&, const TSettingProblem&) = default;
};

std::vector<TSettingProblem> CheckStoredSettings(const TStoredRuntimeSettings& stored);

// Values that cannot be read give the defaults (and a problem above).
THealthSettings HealthSettingsOf(const TStoredRuntimeSettings& stored);

// Where the time code comes from; Serial for a text that cannot be read.
EInput InputOf(const TStoredRuntimeSettings& stored);

// The sound card the AM signal is read from.
struct TAudioInputSettings {
    std::u16string Device = u"default"; // an ALSA PCM name; empty means "default"
    int32_t Channel = 1;                // counted from 1
    // Subtracted from each on-time mark's PC time: the delay of the card's
    // input (its filters) and of the cabling.
    int32_t LatencyCorrectionUs = 0;
};
TAudioInputSettings AudioInputOf(const TStoredRuntimeSettings& stored);

// The identity parts of the log names, read afresh for every name.
TLogIdentity ReadLogIdentity(const TSettingsStore& store);
// The same from a file already read.
TLogIdentity ReadLogIdentity(const TSettingsSnapshot& snapshot);

// The log base name (LogBaseName) from the clock's time and the identity
// settings, read afresh on every call: a change made by hand shows in the
// next name.
std::u16string MakeFileName(std::u16string_view DataDirectory, bool UseUTC,
                            const TLogClock& clock = GetLogTime,
                            const TSettingsStore& store = TSettingsStore());
