#pragma once
// The catalogue's values as one read of the settings file found them. The
// loads that need many values (the settings step, the dialog, the log names'
// identity) read and parse the file once and look each value up here, so a
// large file costs one parse, not one per key.

#include "settings/ini_functions.h"
#include "settings/settings_catalogue.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// A settings file larger than this holds far more than settings: irigmond
// refuses it, the window warns of it.
inline constexpr uint64_t MaxSettingsFileBytes = 1024 * 1024;

// A flag's text by one of the catalogue's rules.
bool FlagByRule(EFlagRule rule, std::u16string_view text);

class TSettingsSnapshot {
public:
    // Reads the store's file once. A missing or unreadable file gives every
    // value its default, as the store's own reads do.
    explicit TSettingsSnapshot(const TSettingsStore& store);

    TSettingsFileRead::EState File() const { return file_; }
    uint64_t FileBytes() const { return fileBytes_; }
    // Whether the file holds a section the catalogue knows. A file read
    // without one (empty, binary, another program's) holds no settings of
    // this program: what it gives is only the defaults.
    bool HasKnownSection() const { return knownSection_; }

    // The stored text, or the reader's default; cut as the store cuts it.
    std::u16string Text(ESetting setting, EReader reader) const;
    // A flag by the reader's rule.
    bool Flag(ESetting setting, EReader reader) const;

private:
    TSettingsFileRead::EState file_ = TSettingsFileRead::EState::Missing;
    uint64_t fileBytes_ = 0;
    bool knownSection_ = false;
    std::array<std::optional<std::u16string>, SettingsCatalogue.size()> values_;
};
