#pragma once
// Whole files as bytes, for tests that compare what was written exactly.

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

inline std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

inline void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// The frame text of the worked example: 12:34:56, day 028, year 18, DST and a
// negative offset of 5 hours, parity 1, SBS 45296.
inline const std::string WorkedExampleFrame =
    "01100101M001001100M010001000M000100100M000000000M000101000M000111010M000001000M"
    "000011110M000110100M";
