#pragma once
// Settings files for tests and benchmarks, laid out as the program's own writer
// lays them out: each key in its catalogued section under the spelling the
// program writes, CR LF line ends, sections in the order they are first used.
// Tests about odd spellings, line ends or encodings write their bytes by hand.

#include "settings/settings_catalogue.h"

#include <filesystem>
#include <string>
#include <vector>

struct TestSetting {
    ESetting setting;
    std::string value; // UTF-8
};

// Replaces the file at `path` with one that holds exactly these settings, in
// this order.
void WriteTestSettings(const std::filesystem::path& path, const std::vector<TestSetting>& settings);
