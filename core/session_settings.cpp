#include "core/session_settings.h"

#include "settings/setting_rules.h"
#include "settings/setting_values.h"

#include <utility>

std::vector<TSettingProblem> CheckStoredSettings(const TStoredRuntimeSettings& stored) {
    // Every stored text, in the catalogue's order: a setting without a rule passes.
    const std::pair<ESetting, const std::u16string&> texts[] = {
        {ESetting::ComPort, stored.PortName},
        {ESetting::DataDirectory, stored.DataDirectory},
        {ESetting::LogStartMinute, stored.LogStartMinute},
        {ESetting::LogOverlap, stored.LogOverlap},
        {ESetting::ParityCheck, stored.ParityCheck},
        {ESetting::OffsetSign, stored.OffsetSign},
        {ESetting::LatencyCorrectionMs, stored.LatencyCorrectionMs},
        {ESetting::MetricsAddress, stored.MetricsAddress},
    };
    std::vector<TSettingProblem> problems;
    for (const auto& [setting, text] : texts) {
        if (!Validate(setting, text).Works) {
            problems.push_back({setting, text});
        }
    }
    return problems;
}

THealthSettings HealthSettingsOf(const TStoredRuntimeSettings& stored) {
    THealthSettings settings;
    settings.Parity = ParitySenseFromText(stored.ParityCheck).value_or(settings.Parity);
    settings.OffsetSign = OffsetSignFromText(stored.OffsetSign).value_or(settings.OffsetSign);
    settings.LatencyCorrectionMs =
        LatencyCorrectionMs(stored.LatencyCorrectionMs).value_or(settings.LatencyCorrectionMs);
    return settings;
}

TLogIdentity ReadLogIdentity(const TSettingsStore& store) {
    return ReadLogIdentity(TSettingsSnapshot(store));
}

TLogIdentity ReadLogIdentity(const TSettingsSnapshot& snapshot) {
    return {snapshot.Text(ESetting::Location, EReader::Program),
            snapshot.Text(ESetting::DeviceName, EReader::Program),
            snapshot.Text(ESetting::Company, EReader::Program)};
}

std::u16string MakeFileName(std::u16string_view DataDirectory, bool UseUTC, const TLogClock& clock,
                            const TSettingsStore& store) {
    const TLogIdentity identity = ReadLogIdentity(store);
    return LogBaseName(DataDirectory, clock(UseUTC), identity);
}
