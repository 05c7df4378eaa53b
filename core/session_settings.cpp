#include "core/session_settings.h"

#include "settings/setting_values.h"

std::vector<TSettingProblem> CheckStoredSettings(const TStoredRuntimeSettings& stored) {
    std::vector<TSettingProblem> problems;
    const auto check = [&](bool ok, ESetting setting, const std::u16string& value) {
        if (!ok) {
            problems.push_back({setting, value});
        }
    };
    check(IsLogStartMinute(stored.LogStartMinute), ESetting::LogStartMinute, stored.LogStartMinute);
    check(IsLogOverlap(stored.LogOverlap), ESetting::LogOverlap, stored.LogOverlap);
    check(ParitySenseFromText(stored.ParityCheck).has_value(), ESetting::ParityCheck,
          stored.ParityCheck);
    check(OffsetSignFromText(stored.OffsetSign).has_value(), ESetting::OffsetSign,
          stored.OffsetSign);
    check(LatencyCorrectionMs(stored.LatencyCorrectionMs).has_value(),
          ESetting::LatencyCorrectionMs, stored.LatencyCorrectionMs);
    check(ParseMetricsAddress(stored.MetricsAddress).Valid, ESetting::MetricsAddress,
          stored.MetricsAddress);
    return problems;
}

THealthSettings HealthSettingsOf(const TStoredRuntimeSettings& stored) {
    THealthSettings settings;
    settings.parity = ParitySenseFromText(stored.ParityCheck).value_or(settings.parity);
    settings.offsetSign = OffsetSignFromText(stored.OffsetSign).value_or(settings.offsetSign);
    settings.latencyCorrectionMs =
        LatencyCorrectionMs(stored.LatencyCorrectionMs).value_or(settings.latencyCorrectionMs);
    return settings;
}

TLogIdentity ReadLogIdentity(const TSettingsStore& store) {
    return {ReadSetting(store, ESetting::Location, EReader::Program),
            ReadSetting(store, ESetting::DeviceName, EReader::Program),
            ReadSetting(store, ESetting::Company, EReader::Program)};
}

std::u16string MakeFileName(std::u16string_view DataDirectory, bool UseUTC, const TLogClock& clock,
                            const TSettingsStore& store) {
    const TLogIdentity identity = ReadLogIdentity(store);
    return LogBaseName(DataDirectory, clock(UseUTC), identity);
}
