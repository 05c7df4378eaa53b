#include "service/settings_checks.h"

#include "common/text.h"
#include "core/session_settings.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// What a value must look like, for the message.
const char* Expected(ESetting setting) {
    switch (setting) {
    case ESetting::LogStartMinute:
        return "two digits, 00 to 59 (the logs would never rotate)";
    case ESetting::LogOverlap:
        return "a whole number of minutes, 0 to 59";
    case ESetting::ParityCheck:
        return "Even, Odd or None";
    case ESetting::OffsetSign:
        return "IEEE 1344 or C37.118-2005";
    case ESetting::LatencyCorrectionMs:
        return "whole milliseconds, -60000 to 60000";
    case ESetting::MetricsAddress:
        return "[HOST:]PORT, e.g. 9700 or 127.0.0.1:9700";
    default:
        return "another value";
    }
}

std::string KeyText(ESetting setting) {
    const TSettingEntry& entry = CatalogueEntry(setting);
    return "[" + ToUtf8(entry.Section) + "] " + ToUtf8(entry.WrittenAs);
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
    return {};
}

std::vector<std::string> SettingsProblems(const TStoredRuntimeSettings& stored,
                                          bool metricsAddressGiven) {
    std::vector<std::string> problems;
    for (const TSettingProblem& problem : CheckStoredSettings(stored)) {
        if (problem.Setting == ESetting::MetricsAddress && metricsAddressGiven) {
            continue;
        }
        problems.push_back(KeyText(problem.Setting) + " is '" + ToUtf8(problem.Value) +
                           "'; it must be " + Expected(problem.Setting));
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
