#pragma once
// Whole files as bytes, for tests that compare what was written exactly.

#include <filesystem>
#include <string>
#include <vector>

std::string ReadFile(const std::filesystem::path& path);

void WriteFile(const std::filesystem::path& path, const std::string& bytes);

// The lines of a text whose lines end in CR LF, without their ends; a last
// piece without its CR LF is a line of its own, so that a comparison shows it.
std::vector<std::string> CrLfLines(const std::string& text);

// The logs in `folder` whose names end in `extension` (".txt", ".csv"; the
// health logs' ".health.csv" is not ".csv"), in name order, which is time order.
std::vector<std::filesystem::path> LogsIn(const std::filesystem::path& folder,
                                          const std::string& extension);
