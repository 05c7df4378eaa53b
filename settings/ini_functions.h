#pragma once
// The settings store: one INI file, opened, read or written and closed again
// for every value. Nothing is cached.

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

// The settings file beside the running executable, named after its file name
// (lower-cased) with ".ini"; derived afresh on every call.
std::filesystem::path SettingsFilePath();

// One settings file. A default-made store is the file beside the executable;
// tests and tools name their own file.
class TSettingsStore {
public:
    TSettingsStore() = default;
    explicit TSettingsStore(std::filesystem::path path) : path_(std::move(path)) {}

    std::filesystem::path Path() const { return path_.empty() ? SettingsFilePath() : path_; }

    // The stored value, or Default when the file, the section or the key is
    // missing. Section and key names match without regard to case. Never raises.
    std::u16string ReadIniString(std::u16string_view Section, std::u16string_view Key,
                                 std::u16string_view Default) const;

    // Stores Value under Key, creating the file and the section as needed and
    // leaving every other line as it was. Raises EIniFileException when refused.
    void WriteIniString(std::u16string_view Section, std::u16string_view Key,
                        std::u16string_view Value) const;

private:
    std::filesystem::path path_;
};

// The whole file in one read, for the loads that look up many values at once
// (a snapshot of the file): its bytes, or why there are none. Anything but a
// regular file, or one larger than the store takes, is unreadable.
struct TSettingsFileRead {
    enum class EState { Read, Missing, Unreadable };
    EState State = EState::Missing;
    std::string Bytes;
};
TSettingsFileRead ReadSettingsFile(const std::filesystem::path& path);

// The two ways a flag text becomes a truth value.
inline bool FlagNotZero(std::u16string_view value) {
    return value != u"0";
}
inline bool FlagExactlyOne(std::u16string_view value) {
    return value == u"1";
}
