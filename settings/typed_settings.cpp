#include "settings/typed_settings.h"

#include <string>

namespace {

std::u16string Decimal(int value) {
    const std::string digits = std::to_string(value);
    return std::u16string(digits.begin(), digits.end());
}

// The program's own read of a flag: its default and its rule.
bool ProgramFlag(const TSettingsStore& store, ESetting setting) {
    return ReadFlag(store, setting, EReader::Program);
}

} // namespace

std::u16string ReadSetting(const TSettingsStore& store, ESetting setting, EReader reader) {
    const TSettingEntry& entry = CatalogueEntry(setting);
    return store.ReadIniString(entry.Section, entry.ReadAs,
                               reader == EReader::Dialog ? entry.DialogDefault
                                                         : entry.ProgramDefault);
}

bool ReadFlag(const TSettingsStore& store, ESetting setting, EReader reader) {
    const TSettingEntry& entry = CatalogueEntry(setting);
    return FlagByRule(reader == EReader::Dialog ? entry.DialogRule : entry.ProgramRule,
                      ReadSetting(store, setting, reader));
}

void WriteSetting(const TSettingsStore& store, ESetting setting, std::u16string_view value) {
    const TSettingEntry& entry = CatalogueEntry(setting);
    store.WriteIniString(entry.Section, entry.WrittenAs, value);
}

void WriteFlag(const TSettingsStore& store, ESetting setting, bool on) {
    WriteSetting(store, setting, on ? u"1" : u"0");
}

TStoredRuntimeSettings ReadRuntimeSettings(const TSettingsStore& store) {
    return ReadRuntimeSettings(TSettingsSnapshot(store));
}

TStoredRuntimeSettings ReadRuntimeSettings(const TSettingsSnapshot& snapshot) {
    using S = ESetting;
    const auto text = [&](ESetting setting) {
        return snapshot.Text(setting, EReader::Program);
    };
    const auto flag = [&](ESetting setting) {
        return snapshot.Flag(setting, EReader::Program);
    };
    return {.PortName = text(S::ComPort),
            .DataDirectory = text(S::DataDirectory),
            .LogStartMinute = text(S::LogStartMinute),
            .LogOverlap = text(S::LogOverlap),
            .UseUTC = flag(S::UseUTC),
            .LogDecodedData = flag(S::LogDecodedData),
            .LogRawData = flag(S::LogRawData),
            .GoOnlineAtStartup = flag(S::GoOnlineAtStartup),
            .LogHealthData = flag(S::LogHealthData),
            .ParityCheck = text(S::ParityCheck),
            .OffsetSign = text(S::OffsetSign),
            .LatencyCorrectionMs = text(S::LatencyCorrectionMs),
            .MetricsAddress = text(S::MetricsAddress),
            .Input = text(S::Input),
            .AudioDevice = text(S::AudioDevice),
            .AudioChannel = text(S::AudioChannel),
            .AudioLatencyCorrectionUs = text(S::AudioLatencyCorrectionUs)};
}

bool RememberWindowPosition(const TSettingsStore& store) {
    return ProgramFlag(store, ESetting::RememberWindowPosition);
}

TStoredGeometry ReadWindowGeometry(const TSettingsStore& store) {
    const TSettingsSnapshot snapshot(store);
    const auto text = [&](ESetting setting) {
        return snapshot.Text(setting, EReader::Program);
    };
    return {text(ESetting::WindowTop), text(ESetting::WindowLeft), text(ESetting::WindowWidth),
            text(ESetting::WindowHeight)};
}

void WriteWindowGeometry(const TSettingsStore& store, int top, int left, int width, int height) {
    WriteSetting(store, ESetting::WindowTop, Decimal(top));
    WriteSetting(store, ESetting::WindowLeft, Decimal(left));
    WriteSetting(store, ESetting::WindowWidth, Decimal(width));
    WriteSetting(store, ESetting::WindowHeight, Decimal(height));
}
