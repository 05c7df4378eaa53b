#pragma once
// The files a reader under test writes into its folder. The monitor's log names
// begin with date, hour and minute, so name order is the order of writing, also
// when a new pair of logs began during the run.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

// Total size of the folder's files whose names end in `suffix`.
uint64_t TotalSize(const std::filesystem::path& folder, std::string_view suffix);

// Their contents one after the other, in name order.
std::string JoinedContent(const std::filesystem::path& folder, std::string_view suffix);

// `text` without the lines (CR LF ended) equal to `line`: the CSV header that
// heads every log file.
std::string WithoutLine(std::string_view text, std::string_view line);

// Number of CR LF line ends.
size_t CountLines(std::string_view text);
