#pragma once
// One reader, one pass of the whole stream through a fresh pseudo-terminal, as
// fast as the reader takes it: timed from the first byte written until the
// reader's output is complete.

#include "bench/pty/stream_readers.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

struct RunLimits {
    std::chrono::seconds start{30}; // for the reader to open the line
    std::chrono::seconds stall{60}; // without any progress of its output
};

struct ThroughputResult {
    std::string failure; // empty when the run was complete and its output exact
    std::string counts;  // what the output held
    double seconds = 0;
    double charsPerSecond = 0;
    // The reader's CPU (its CPU-time clock) from the first byte written until
    // its output was complete.
    double cpuSeconds = 0;
    // The most memory it had resident, start-up included.
    uint64_t peakResidentBytes = 0;
};

ThroughputResult MeasureThroughput(const StreamReader& reader, std::string_view stream,
                                   const std::filesystem::path& folder, const RunLimits& limits);
