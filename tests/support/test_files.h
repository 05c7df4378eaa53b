#pragma once
// Whole files as bytes, for tests that compare what was written exactly.

#include <filesystem>
#include <string>

std::string ReadFile(const std::filesystem::path& path);

void WriteFile(const std::filesystem::path& path, const std::string& bytes);
