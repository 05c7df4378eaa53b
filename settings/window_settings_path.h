#pragma once
// Which settings file the window program uses: the one beside the executable,
// unless the program is installed (its folder cannot be written, or it is one
// of the system's program folders), then the user's own under
// $XDG_CONFIG_HOME, with the logs under $XDG_DATA_HOME.

#include <filesystem>
#include <string>

struct TWindowSettingsInputs {
    std::filesystem::path BesideExecutable;
    bool ExecutableFolderWritable = true;
    std::string XdgConfigHome; // empty when unset
    std::string XdgDataHome;
    std::string Home;
};

struct TWindowSettingsChoice {
    std::filesystem::path SettingsFile;
    // Empty beside the executable (the Data Directory's own default, the
    // working folder, applies); the user's log folder otherwise.
    std::filesystem::path DefaultLogFolder;
};

TWindowSettingsChoice ChooseWindowSettings(const TWindowSettingsInputs& in);

// This process's inputs.
TWindowSettingsInputs WindowSettingsInputs();
