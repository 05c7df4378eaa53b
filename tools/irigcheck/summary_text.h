#pragma once
// The summary of a check as text for a person, and as JSON for programs.

#include "tools/irigcheck/check_summary.h"

#include <cstddef>
#include <string>
#include <string_view>

// Lists at most `listLimit` gaps and jumps (0: all of them) and says how many
// more there are.
std::string FormatSummaryText(const TCheckSummary& summary, size_t listLimit);

// Every gap and jump; names and texts as JSON strings, numbers as numbers.
std::string FormatSummaryJson(const TCheckSummary& summary);

// A JSON string literal, quotes included. Bytes that are not valid UTF-8 are
// taken as Latin-1 characters, so any file name gives valid JSON.
std::string JsonString(std::string_view text);
