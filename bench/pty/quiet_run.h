#pragma once
// What each reader costs when the line is quiet or runs at the device's real
// pace, all at once, each on a line of its own fed the same bytes at the same
// time: first the lines stay silent with the port open, then one frame a
// second, each frame in one write, as irigsim --pty sends them.

#include "bench/pty/process_usage.h"
#include "bench/pty/stream_readers.h"

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct QuietCost {
    std::string failure; // empty when the reader took every frame and its output is exact
    std::string counts;
    ProcessUsage idle;  // over the silent stretch
    ProcessUsage paced; // over the frames at one a second
};

struct QuietResult {
    std::string failure; // a reader that did not start
    double idleSeconds = 0;
    double pacedSeconds = 0;
    int frames = 0;
    std::vector<QuietCost> readers; // in the order given
};

// The readers expect what the frames, one after the other, must yield.
QuietResult MeasureQuietCost(const std::vector<std::unique_ptr<StreamReader>>& readers,
                             const std::vector<std::string_view>& frames,
                             const std::filesystem::path& folder, int idleSeconds);
