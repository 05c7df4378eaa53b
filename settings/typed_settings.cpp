#include "settings/typed_settings.h"

#include <string>

namespace {

std::u16string Decimal(int value) {
    const std::string digits = std::to_string(value);
    return std::u16string(digits.begin(), digits.end());
}

bool ApplyRule(EFlagRule rule, std::u16string_view text) {
    switch (rule) {
    case EFlagRule::NotZero:
        return FlagNotZero(text);
    case EFlagRule::ExactlyOne:
        return FlagExactlyOne(text);
    case EFlagRule::NotAFlag:
        break;
    }
    return false;
}

// The program's own reads: its defaults and its flag rules.
std::u16string ProgramText(const TSettingsStore& store, ESetting setting) {
    return ReadSetting(store, setting, EReader::Program);
}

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
    return ApplyRule(reader == EReader::Dialog ? entry.DialogRule : entry.ProgramRule,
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
    using S = ESetting;
    return {.PortName = ProgramText(store, S::ComPort),
            .DataDirectory = ProgramText(store, S::DataDirectory),
            .LogStartMinute = ProgramText(store, S::LogStartMinute),
            .LogOverlap = ProgramText(store, S::LogOverlap),
            .UseUTC = ProgramFlag(store, S::UseUTC),
            .LogDecodedData = ProgramFlag(store, S::LogDecodedData),
            .LogRawData = ProgramFlag(store, S::LogRawData),
            .GoOnlineAtStartup = ProgramFlag(store, S::GoOnlineAtStartup),
            .LogHealthData = ProgramFlag(store, S::LogHealthData),
            .ParityCheck = ProgramText(store, S::ParityCheck),
            .OffsetSign = ProgramText(store, S::OffsetSign),
            .LatencyCorrectionMs = ProgramText(store, S::LatencyCorrectionMs),
            .MetricsAddress = ProgramText(store, S::MetricsAddress)};
}

bool RememberWindowPosition(const TSettingsStore& store) {
    return ProgramFlag(store, ESetting::RememberWindowPosition);
}

TStoredGeometry ReadWindowGeometry(const TSettingsStore& store) {
    return {ProgramText(store, ESetting::WindowTop), ProgramText(store, ESetting::WindowLeft),
            ProgramText(store, ESetting::WindowWidth), ProgramText(store, ESetting::WindowHeight)};
}

void WriteWindowGeometry(const TSettingsStore& store, int top, int left, int width, int height) {
    WriteSetting(store, ESetting::WindowTop, Decimal(top));
    WriteSetting(store, ESetting::WindowLeft, Decimal(left));
    WriteSetting(store, ESetting::WindowWidth, Decimal(width));
    WriteSetting(store, ESetting::WindowHeight, Decimal(height));
}
