#pragma once
// The stored settings checked for values that can never work, and the clock
// health settings they hold.

#include "health/health_settings.h"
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
