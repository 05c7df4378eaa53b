#pragma once
// Which settings file a program uses when none is named on its command line:
// irigmond's choice and the window program's. Plain C++: the inputs are
// gathered once (RunningEnvironment, WindowSettingsInputs) and the choices
// themselves are tables. The user's own files follow the XDG rules: an
// absolute $XDG_CONFIG_HOME, else ~/.config, for settings; an absolute
// $XDG_DATA_HOME, else ~/.local/share, for logs.

#include <filesystem>
#include <optional>
#include <string>

// The settings file every service instance reads by default.
inline constexpr const char* SystemSettingsPath = "/etc/irigmon/irigmon.ini";

struct TSettingsPathInputs {
    // --settings, when given.
    std::optional<std::filesystem::path> Given;
    // The settings store's own file beside the executable (irigmond.ini), and
    // whether it exists.
    std::filesystem::path BesideExecutable;
    bool BesideExecutableExists = false;
    // Environment variables; empty when unset.
    std::string InvocationId;  // INVOCATION_ID: set by systemd for every unit it starts
    std::string JournalStream; // JOURNAL_STREAM: standard error goes to the journal
    std::string XdgConfigHome;
    std::string Home;
    bool Root = false; // effective user id 0
    bool InputIsTerminal = false;
};

// Runs as a service: started by systemd (INVOCATION_ID or JOURNAL_STREAM
// set), or as root with no terminal on standard input (an init script, cron).
bool RunsAsService(const TSettingsPathInputs& in);

enum class ESettingsSource { Given, BesideExecutable, System, User };

struct TSettingsChoice {
    std::filesystem::path Path;
    ESettingsSource Source = ESettingsSource::Given;
};

// The first of: --settings; the file beside the executable when it exists;
// /etc/irigmon/irigmon.ini when running as a service; otherwise the user's
// irigmon/irigmon.ini in the XDG settings folder. Without a home folder (and
// no XDG_CONFIG_HOME to stand in), the file beside the executable.
TSettingsChoice ChooseSettingsPath(const TSettingsPathInputs& in);

// This process's inputs: the environment, the user id, standard input; a
// relative --settings is taken from the working folder.
TSettingsPathInputs RunningEnvironment(std::optional<std::filesystem::path> given);

// The window program uses the file beside the executable, unless the program
// is installed (its folder cannot be written, or it is one of the system's
// program folders): then the user's own, with the logs in the user's XDG data
// folder.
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
