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
    std::vector<std::string> Files; // in the order given: time order
    // A WAV recording of the AM time code to check instead of raw logs, and
    // its Audio Channel, from 1 (the left; the default when none is given).
    std::optional<std::string> AudioPath;
    std::optional<int> AudioChannel;
    std::optional<std::string> CsvPath;
    // One CSV per raw log, in this folder (see --csv-each).
    std::optional<std::string> CsvEachDir;
    // The "Log Overlap" setting: a raw log covers at most an hour plus this
    // many minutes, 0 to 59.
    int OverlapMinutes = DefaultOverlapMinutes();
    bool Json = false;
    bool ListAll = false;
    THealthSettings Health;
};

struct TCheckCommandLine {
    enum class EAction { Check, Help, Version, Error };
    EAction Action = EAction::Check;
    std::string Error; // for Error: what was wrong
    TCheckOptions Options;
};

TCheckCommandLine ParseCheckCommandLine(const std::vector<std::string>& args);

std::string CheckUsageText();

// Gaps and jumps the text summary lists unless --all is given.
inline constexpr size_t DefaultListLimit = 20;
