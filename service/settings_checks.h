#pragma once
// The checks irigmond makes before it opens anything: a settings file that
// cannot be read, stored values that can never work, a data directory that
// is not there. Each problem is one message; any problem stops the start.

#include "settings/typed_settings.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

enum class ESettingsFileState { Readable, Missing, Unreadable, TooLarge };

struct TSettingsFileCheck {
    ESettingsFileState State = ESettingsFileState::Readable;
    // Why it cannot be read: "No such file or directory", "is a folder".
    std::string Reason;
};

// Whether the file can be read as a settings file: a regular file that opens
// for reading, of at most MaxSettingsFileBytes (told before any of it is read).
TSettingsFileCheck CheckSettingsFile(const std::filesystem::path& path);

// Why the file, once read, holds no settings ("holds no [General], ...
// section"), or nothing when it holds a section the catalogue knows.
std::optional<std::string> NoSettingsProblem(const TSettingsSnapshot& snapshot);

// The stored values that cannot work, and the data directory. The metrics
// address is left out when the command line gives its own.
std::vector<std::string> SettingsProblems(const TStoredRuntimeSettings& stored,
                                          bool metricsAddressGiven);

// Why the logs cannot go where the Data Directory says, or nothing. Empty
// means the working folder. The names are put right after the text, so it
// must end with '/' to name a folder; the folder must exist.
std::optional<std::string> DataDirectoryProblem(std::u16string_view dataDirectory);
