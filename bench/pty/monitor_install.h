#pragma once
// A copy of the monitor in a folder of its own, with the settings file beside
// it that the copy reads: the given port, logs into <folder>/logs/, online at
// start-up, both logs on, UTC names, and an identity of its own that marks the
// two logs among any other files the program writes there.

#include "bench/pty/child_program.h"

#include <filesystem>
#include <string>

// Installs the copy and returns how to start it (offscreen, no display needed).
// Throws std::filesystem::filesystem_error when the folder cannot be written.
ChildLaunch InstallMonitor(const std::filesystem::path& executable,
                           const std::filesystem::path& folder, const std::string& portPath);

std::filesystem::path MonitorLogFolder(const std::filesystem::path& folder);

// How the names of the raw (".txt") and the decoded (".csv") logs end.
std::string MonitorLogNameEnd(const std::string& extension);
