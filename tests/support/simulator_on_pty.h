#pragma once
// The device simulator (the built irigsim) sending on a pseudo-terminal of its
// own that a symbolic link names: started with --pty --link LINK and the given
// options, and waited for until it has printed the terminal's path, so that
// the line is there. Its standard error goes to the test's output. Stopped
// with SIGTERM when it goes, so that it removes its link as on Ctrl+C.

#include "support/child_process.h"

#include <filesystem>
#include <string>
#include <vector>

class SimulatorOnPty {
public:
    // Throws when the simulator printed no path (its error message says why).
    SimulatorOnPty(std::filesystem::path link, const std::vector<std::string>& options);
    ~SimulatorOnPty();

    SimulatorOnPty(const SimulatorOnPty&) = delete;
    SimulatorOnPty& operator=(const SimulatorOnPty&) = delete;

    const std::filesystem::path& Link() const { return link_; }
    // The terminal the simulator printed, e.g. /dev/pts/4.
    const std::string& DevicePath() const { return devicePath_; }

    // Whether the simulator has ended, without waiting: for polling while an
    // event loop runs.
    bool Finished() { return process_.Finished(); }
    // Its exit status; -1 when it did not exit normally within the safety limit.
    int Wait() { return process_.Wait(); }
    void Signal(int signal) { process_.Signal(signal); }

private:
    std::filesystem::path link_;
    ChildProcess process_;
    std::string devicePath_;
};

// The built simulator's path, for tests that run it in other ways.
const std::string& SimulatorProgram();
