#pragma once
// Runs the built irigcheck on logs and reads what it says.

#include "support/child_process.h"

#include <filesystem>
#include <string>
#include <vector>

inline const std::string kIrigcheck = IRIGCHECK_PATH;

// The command is built front to back: inserting the program in front of the
// arguments trips a false -Warray-bounds of GCC 12 in a Release build.
inline ChildResult RunIrigcheck(const std::vector<std::string>& args) {
    std::vector<std::string> command;
    command.reserve(args.size() + 1);
    command.push_back(kIrigcheck);
    command.insert(command.end(), args.begin(), args.end());
    return RunToEnd(command);
}

inline std::vector<std::string> Names(const std::vector<std::filesystem::path>& paths) {
    std::vector<std::string> names;
    for (const auto& path : paths) {
        names.push_back(path.string());
    }
    return names;
}

// The text with every full path of a log replaced by its short name, so that
// expected summaries do not depend on the temporary folder.
inline std::string WithShortNames(std::string text, const std::vector<std::filesystem::path>& logs,
                                  const std::vector<std::string>& shortNames) {
    for (size_t i = 0; i < logs.size(); ++i) {
        const std::string full = logs[i].string();
        for (size_t at = text.find(full); at != std::string::npos;
             at = text.find(full, at + shortNames[i].size())) {
            text.replace(at, full.size(), shortNames[i]);
        }
    }
    return text;
}
