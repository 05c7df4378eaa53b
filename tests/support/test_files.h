#pragma once
// Whole files as bytes, for tests that compare what was written exactly.

// Suites that write the shared frames into files and compare them find them here too.
#include "support/test_frames.h"

#include <filesystem>
#include <string>

std::string ReadFile(const std::filesystem::path& path);

void WriteFile(const std::filesystem::path& path, const std::string& bytes);
