#include "service/settings_checks.h"

#include "common/text.h"
#include "core/session_settings.h"
#include "settings/setting_rules.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <span>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// "Even, Odd or None".
std::string Alternatives(std::span<const std::u16string_view> texts) {
    std::string joined;
    for (size_t i = 0; i < texts.size(); ++i) {
        if (i > 0) {
            joined += i + 1 == texts.size() ? " or " : ", ";
        }
        joined += ToUtf8(texts[i]);
    }
    return joined;
}

std::string TwoDigits(int32_t number) {
    // Appended in order, as GCC 12 at -O3 warns falsely on "0" + temporary.
    std::string text = number < 10 ? "0" : "";
    text += std::to_string(number);
    return text;
}

// What a value must look like, from its rule.
std::string Expected(const TValueRule& rule) {
    const std::string range = std::to_string(rule.Minimum) + " to " + std::to_string(rule.Maximum);
    switch (rule.Kind) {
    case EValueKind::MinuteOfHour:
        return "two digits, " + TwoDigits(rule.Minimum) + " to " + TwoDigits(rule.Maximum);
    case EValueKind::WholeNumber:
        switch (rule.Unit) {
        case EValueUnit::Minutes:
            return "a whole number of minutes, " + range;
        case EValueUnit::Milliseconds:
            return "whole milliseconds, " + range;
        case EValueUnit::Microseconds:
            return "whole microseconds, " + range;
        case EValueUnit::None:
            break;
        }
        return "a whole number, " + range;
    case EValueKind::OneOf:
        return Alternatives(rule.Choices);
    case EValueKind::ListenAddress:
        return "[HOST:]PORT, e.g. " + Alternatives(rule.Examples);
    case EValueKind::AnyText:
        break;
    }
    return "another value";
}

// What a value that cannot work would do.
std::string Consequence(ESetting setting) {
    return setting == ESetting::LogStartMinute ? " (the logs would never rotate)" : "";
}

std::string KeyText(ESetting setting) {
    const TSettingEntry& entry = CatalogueEntry(setting);
    std::string text = "[";
    text += ToUtf8(entry.Section);
    text += "] ";
    text += ToUtf8(entry.WrittenAs);
    return text;
}

} // namespace

TSettingsFileCheck CheckSettingsFile(const fs::path& path) {
    // Non-blocking: a FIFO or a device in its place must not hang the start.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        const int err = errno;
        return {err == ENOENT ? ESettingsFileState::Missing : ESettingsFileState::Unreadable,
                std::generic_category().message(err)};
    }
    struct stat info {};
    const bool statOk = ::fstat(fd, &info) == 0;
    ::close(fd);
    if (!statOk) {
        return {ESettingsFileState::Unreadable, "cannot be examined"};
    }
    if (S_ISDIR(info.st_mode)) {
        return {ESettingsFileState::Unreadable, "is a folder"};
    }
    if (!S_ISREG(info.st_mode)) {
        return {ESettingsFileState::Unreadable, "is not a regular file"};
    }
    if (static_cast<uint64_t>(info.st_size) > MaxSettingsFileBytes) {
        return {ESettingsFileState::TooLarge, "is larger than 1 MiB (" +
                                                  std::to_string(info.st_size) +
                                                  " bytes); a settings file holds far less"};
    }
    return {};
}

std::optional<std::string> NoSettingsProblem(const TSettingsSnapshot& snapshot) {
    if (snapshot.File() != TSettingsFileRead::EState::Read || snapshot.HasKnownSection()) {
        return std::nullopt;
    }
    std::vector<std::u16string_view> sections;
    for (const TSettingEntry& entry : SettingsCatalogue) {
        if (std::find(sections.begin(), sections.end(), entry.Section) == sections.end()) {
            sections.push_back(entry.Section);
        }
    }
    std::string names;
    for (size_t i = 0; i < sections.size(); ++i) {
        if (i > 0) {
            names += i + 1 == sections.size() ? " or " : ", ";
        }
        names += "[" + ToUtf8(sections[i]) + "]";
    }
    return "holds no " + names + " section (" +
           (snapshot.FileBytes() == 0 ? std::string("it is empty") : "it is no settings file") +
           ")";
}

std::vector<std::string> SettingsProblems(const TStoredRuntimeSettings& stored,
                                          bool metricsAddressGiven) {
    std::vector<std::string> problems;
    for (const TSettingProblem& problem : CheckStoredSettings(stored)) {
        if (problem.Setting == ESetting::MetricsAddress && metricsAddressGiven) {
            continue;
        }
        problems.push_back(KeyText(problem.Setting) + " is '" + ToUtf8(problem.Value) +
                           "'; it must be " +
                           Expected(Validate(problem.Setting, problem.Value).Expected) +
                           Consequence(problem.Setting));
    }
    if (const auto problem = DataDirectoryProblem(stored.DataDirectory)) {
        problems.push_back(KeyText(ESetting::DataDirectory) + " is '" +
                           ToUtf8(stored.DataDirectory) + "': " + *problem);
    }
    return problems;
}

std::optional<std::string> DataDirectoryProblem(std::u16string_view dataDirectory) {
    if (dataDirectory.empty()) {
        return std::nullopt;
    }
    std::error_code ec;
    if (dataDirectory.back() != u'/') {
        if (fs::is_directory(ToPath(dataDirectory), ec)) {
            return "it names a folder but does not end with '/', so the logs would land beside "
                   "it with names that start with its last part";
        }
        return "it must be a folder ending with '/'";
    }
    // Without its trailing slashes, so that a file in its place is seen as one.
    std::u16string_view trimmed = dataDirectory;
    while (trimmed.size() > 1 && trimmed.back() == u'/') {
        trimmed.remove_suffix(1);
    }
    const fs::path folder = ToPath(trimmed);
    if (fs::is_directory(folder, ec)) {
        return std::nullopt;
    }
    return fs::exists(folder, ec) ? "it is not a folder" : "no such folder";
}
