/*
 * Turns the stored setting texts into typed values and lists the texts that cannot work. The two
 * jobs run apart: CheckStoredSettings only reports, and the conversions never look at its list but
 * put a default in place of a text they cannot read. The log name helpers take the identity from
 * the store or from a snapshot of it.
 */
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
        {ESetting::Input, stored.Input},
        {ESetting::AudioDevice, stored.AudioDevice},
        {ESetting::AudioChannel, stored.AudioChannel},
        {ESetting::AudioLatencyCorrectionUs, stored.AudioLatencyCorrectionUs},
    };
    std::vector<TSettingProblem> problems;
    for (const auto& [setting, text] : texts) {
        if (!Validate(setting, text).Works) {
            // The text is copied here, so a problem stays valid after `stored` is gone.
            problems.push_back({setting, text});
        }
    }
    return problems;
}

THealthSettings HealthSettingsOf(const TStoredRuntimeSettings& stored) {
    THealthSettings settings;
    // The fallback is the field's own initial value, so the defaults live in THealthSettings
    // alone.
    settings.Parity = ParitySenseFromText(stored.ParityCheck).value_or(settings.Parity);
    settings.OffsetSign = OffsetSignFromText(stored.OffsetSign).value_or(settings.OffsetSign);
    // The serial line's hand-over delay; an on-time mark read off the signal
    // has its own correction, applied where it is read.
    if (InputOf(stored) == EInput::Serial) {
        settings.LatencyCorrectionMs =
            LatencyCorrectionMs(stored.LatencyCorrectionMs).value_or(settings.LatencyCorrectionMs);
    }
    return settings;
}

EInput InputOf(const TStoredRuntimeSettings& stored) {
    // HealthSettingsOf asks here too: an unreadable text also keeps the serial latency correction
    // in force.
    return InputFromText(stored.Input).value_or(EInput::Serial);
}

TAudioInputSettings AudioInputOf(const TStoredRuntimeSettings& stored) {
    TAudioInputSettings settings;
    // An empty text must not overwrite the struct's initial device name.
    if (!stored.AudioDevice.empty()) {
        settings.Device = stored.AudioDevice;
    }
    settings.Channel = AudioChannel(stored.AudioChannel).value_or(settings.Channel);
    settings.LatencyCorrectionUs =
        AudioLatencyCorrectionUs(stored.AudioLatencyCorrectionUs).value_or(0);
    return settings;
}

TLogIdentity ReadLogIdentity(const TSettingsStore& store) {
    // One snapshot serves all three reads, so the parts of an identity come from the same reading.
    return ReadLogIdentity(TSettingsSnapshot(store));
}

TLogIdentity ReadLogIdentity(const TSettingsSnapshot& snapshot) {
    // Filled by position: location, device name, company.
    return {snapshot.Text(ESetting::Location, EReader::Program),
            snapshot.Text(ESetting::DeviceName, EReader::Program),
            snapshot.Text(ESetting::Company, EReader::Program)};
}

std::u16string MakeFileName(std::u16string_view DataDirectory, bool UseUTC, const TLogClock& clock,
                            const TSettingsStore& store) {
    const TLogIdentity identity = ReadLogIdentity(store);
    // The clock is asked once per name, so the whole name stands for one moment.
    return LogBaseName(DataDirectory, clock(UseUTC), identity);
}
