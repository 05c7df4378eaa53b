#pragma once
// irigcheck's command line.

#include "health/health_settings.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

// The "Log Overlap" setting's default, as the live program reads it.
int DefaultOverlapMinutes();

struct TCheckOptions {
    std::vector<std::string> files; // in the order given: time order
    std::optional<std::string> csvPath;
    // One CSV per raw log, in this folder (see --csv-each).
    std::optional<std::string> csvEachDir;
    // The "Log Overlap" setting: a raw log covers at most an hour plus this
    // many minutes, 0 to 59.
    int overlapMinutes = DefaultOverlapMinutes();
    bool json = false;
    bool listAll = false;
    THealthSettings health;
};

struct TCheckCommandLine {
    enum class EAction { Check, Help, Version, Error };
    EAction action = EAction::Check;
    std::string error; // for Error: what was wrong
    TCheckOptions options;
};

TCheckCommandLine ParseCheckCommandLine(const std::vector<std::string>& args);

std::string CheckUsageText();

// Gaps and jumps the text summary lists unless --all is given.
inline constexpr size_t DefaultListLimit = 20;
