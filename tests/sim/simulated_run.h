#pragma once
// The simulator as the tests run it: a short, reproducible run on standard output,
// and what the encoder library says that run sends.

#include "support/child_process.h"
#include "tools/irigsim/device_stream.h"
#include "tools/irigsim/utc_time.h"

#include <string>
#include <vector>

inline const std::string kIrigsim = IRIGSIM_PATH;

// What the simulator sends for `count` frames from the --start time `start`.
inline std::string ExpectedBytes(const std::string& start, int count,
                                 const ControlFields& control = {}, const LineFaults& faults = {},
                                 const DeviceFaults& device = {}) {
    DeviceStream stream(control, faults, device);
    const int64_t first = ParseUtcTimestamp(start).value_or(0);
    std::string bytes;
    for (int i = 0; i < count; ++i) {
        bytes += stream.Next(first + i).bytes;
    }
    return bytes;
}

// irigsim --stdout --fast --frames `count` --start `start`, then `options`.
inline ChildResult RunOnStdout(const std::string& start, int count,
                               const std::vector<std::string>& options) {
    std::vector<std::string> command{
        kIrigsim, "--stdout", "--fast", "--frames", std::to_string(count), "--start", start};
    command.insert(command.end(), options.begin(), options.end());
    return RunToEnd(command);
}
