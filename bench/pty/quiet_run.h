#pragma once
// What the monitor costs when the line is quiet or runs at the device's real
// pace, beside `cat` on a line of its own fed the same bytes at the same time:
// first both lines stay silent with the port open, then one frame a second.

#include "bench/pty/process_usage.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

struct QuietCost {
    ProcessUsage idle;  // over the silent stretch
    ProcessUsage paced; // over the frames at one a second
};

struct QuietResult {
    std::string failure; // empty when both took every frame and the logs are exact
    std::string counts;
    double idleSeconds = 0;
    double pacedSeconds = 0;
    int frames = 0;
    QuietCost monitor;
    QuietCost cat;
};

QuietResult MeasureQuietCost(const std::filesystem::path& monitorExecutable,
                             const std::vector<std::string_view>& frames,
                             const std::filesystem::path& folder, int idleSeconds);
