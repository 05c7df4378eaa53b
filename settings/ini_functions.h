#pragma once
// The settings store: one INI file beside the executable, opened, read or
// written and closed again for every value. Nothing is cached.

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

// A write the store could not make: "Unable to write to <settings file>".
class EIniFileException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Values longer than this are cut when read.
inline constexpr size_t MaxIniValueLength = 2047;

// The settings file: beside the running executable, named after its file name
// (lower-cased) with ".ini". SetSettingsFilePath replaces it (tests, tools);
// an empty path goes back to the executable's.
std::filesystem::path SettingsFilePath();
void SetSettingsFilePath(const std::filesystem::path& path);

// The stored value, or Default when the file, the section or the key is
// missing. Section and key names match without regard to case. Never raises.
std::u16string ReadIniString(std::u16string_view Section, std::u16string_view Key,
                             std::u16string_view Default);

// Stores Value under Key, creating the file and the section as needed and
// leaving every other line as it was. Raises EIniFileException when refused.
void WriteIniString(std::u16string_view Section, std::u16string_view Key,
                    std::u16string_view Value);

// The two ways a flag text becomes a truth value.
inline bool FlagNotZero(std::u16string_view value) {
    return value != u"0";
}
inline bool FlagExactlyOne(std::u16string_view value) {
    return value == u"1";
}
