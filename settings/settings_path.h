#pragma once
// Which settings file irigmond reads when none is named on its command line.
// Plain C++: the inputs are gathered once (RunningEnvironment) and the choice
// itself is a table.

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
// /etc/irigmon/irigmon.ini when running as a service; otherwise
// $XDG_CONFIG_HOME/irigmon/irigmon.ini (an absolute XDG_CONFIG_HOME only, as
// the XDG rules say), else ~/.config/irigmon/irigmon.ini. Without a home
// folder at all, the file beside the executable.
TSettingsChoice ChooseSettingsPath(const TSettingsPathInputs& in);

// This process's inputs: the environment, the user id, standard input; a
// relative --settings is taken from the working folder.
TSettingsPathInputs RunningEnvironment(std::optional<std::filesystem::path> given);
