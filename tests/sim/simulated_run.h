#pragma once
// The simulator as the tests run it: a short, reproducible run on standard output,
// and what the encoder library says that run sends.

#include "support/child_process.h"
#include "support/simulator_on_pty.h"
#include "support/test_frames.h"
#include "tools/irigsim/device_stream.h"
#include "tools/irigsim/utc_time.h"

#include <string>
#include <vector>

inline const std::string& kIrigsim = SimulatorProgram();

// What the simulator sends for `count` frames from the --start time `start`.
inline std::string ExpectedBytes(const std::string& start, int count,
                                 const TControlFields& control = {}, const TLineFaults& faults = {},
                                 const TDeviceFaults& device = {}) {
    return SimulatorStream(ParseUtcTimestamp(start).value_or(0), count, control, faults, device);
}

// irigsim --stdout --fast --frames `count` --start `start`, then `options`.
inline ChildResult RunOnStdout(const std::string& start, int count,
                               const std::vector<std::string>& options) {
    std::vector<std::string> command{
        kIrigsim, "--stdout", "--fast", "--frames", std::to_string(count), "--start", start};
    command.insert(command.end(), options.begin(), options.end());
    return RunToEnd(command);
}
