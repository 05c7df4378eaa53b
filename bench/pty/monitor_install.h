#pragma once
// The monitor's two programs in a folder of their own, with the settings file
// they read: the given port, logs into <folder>/logs/, online at start-up, both
// logs on, UTC names, and an identity of its own that marks the two logs among
// any other files the program writes there. The window is a copy of the
// program with the settings beside it; the service reads them by --settings.

#include "bench/pty/child_program.h"

#include <filesystem>
#include <string>

// Installs the window's copy and returns how to start it (offscreen, no
// display needed). Throws std::filesystem::filesystem_error when the folder
// cannot be written.
ChildLaunch InstallMonitor(const std::filesystem::path& executable,
                           const std::filesystem::path& folder, const std::string& portPath);

// Writes the settings for irigmond at `executable` and returns how to start it.
ChildLaunch InstallService(const std::filesystem::path& executable,
                           const std::filesystem::path& folder, const std::string& portPath);

std::filesystem::path MonitorLogFolder(const std::filesystem::path& folder);

// How the names of the raw (".txt") and the decoded (".csv") logs end.
std::string MonitorLogNameEnd(const std::string& extension);
