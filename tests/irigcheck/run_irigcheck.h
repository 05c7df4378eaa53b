#pragma once
// Runs the built irigcheck on logs and reads what it says.

#include "support/child_process.h"

#include <filesystem>
#include <string>
#include <vector>

inline const std::string kIrigcheck = IRIGCHECK_PATH;

inline ChildResult RunIrigcheck(std::vector<std::string> args) {
    args.insert(args.begin(), kIrigcheck);
    return RunToEnd(args);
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
