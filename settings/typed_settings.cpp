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
    TStoredRuntimeSettings s;
    s.PortName = ReadSetting(store, ESetting::ComPort, EReader::Program);
    s.DataDirectory = ReadSetting(store, ESetting::DataDirectory, EReader::Program);
    s.LogStartMinute = ReadSetting(store, ESetting::LogStartMinute, EReader::Program);
    s.LogOverlap = ReadSetting(store, ESetting::LogOverlap, EReader::Program);
    s.UseUTC = ReadFlag(store, ESetting::UseUTC, EReader::Program);
    s.LogDecodedData = ReadFlag(store, ESetting::LogDecodedData, EReader::Program);
    s.LogRawData = ReadFlag(store, ESetting::LogRawData, EReader::Program);
    s.GoOnlineAtStartup = ReadFlag(store, ESetting::GoOnlineAtStartup, EReader::Program);
    s.LogHealthData = ReadFlag(store, ESetting::LogHealthData, EReader::Program);
    s.ParityCheck = ReadSetting(store, ESetting::ParityCheck, EReader::Program);
    s.OffsetSign = ReadSetting(store, ESetting::OffsetSign, EReader::Program);
    s.LatencyCorrectionMs = ReadSetting(store, ESetting::LatencyCorrectionMs, EReader::Program);
    s.MetricsAddress = ReadSetting(store, ESetting::MetricsAddress, EReader::Program);
    return s;
}

bool RememberWindowPosition(const TSettingsStore& store) {
    return ReadFlag(store, ESetting::RememberWindowPosition, EReader::Program);
}

TStoredGeometry ReadWindowGeometry(const TSettingsStore& store) {
    return {ReadSetting(store, ESetting::WindowTop, EReader::Program),
            ReadSetting(store, ESetting::WindowLeft, EReader::Program),
            ReadSetting(store, ESetting::WindowWidth, EReader::Program),
            ReadSetting(store, ESetting::WindowHeight, EReader::Program)};
}

void WriteWindowGeometry(const TSettingsStore& store, int top, int left, int width, int height) {
    WriteSetting(store, ESetting::WindowTop, Decimal(top));
    WriteSetting(store, ESetting::WindowLeft, Decimal(left));
    WriteSetting(store, ESetting::WindowWidth, Decimal(width));
    WriteSetting(store, ESetting::WindowHeight, Decimal(height));
}
