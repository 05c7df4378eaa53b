#include "settings/settings_path.h"

#include "settings/ini_functions.h"

#include <cstdlib>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// An XDG base folder: the variable when it holds an absolute path (the XDG
// rules ignore a relative one), else the fallback under the home folder;
// empty without either.
fs::path XdgFolder(const std::string& variable, const std::string& home, const char* fallback) {
    if (fs::path(variable).is_absolute()) {
        return variable;
    }
    if (home.empty()) {
        return {};
    }
    return fs::path(home) / fallback;
}

fs::path XdgConfigFolder(const std::string& xdgConfigHome, const std::string& home) {
    return XdgFolder(xdgConfigHome, home, ".config");
}

fs::path XdgDataFolder(const std::string& xdgDataHome, const std::string& home) {
    return XdgFolder(xdgDataHome, home, ".local/share");
}

// The user's own settings file in an XDG settings folder.
fs::path UserSettingsFile(const fs::path& configFolder) {
    return configFolder / "irigmon" / "irigmon.ini";
}

// The folders a package or "make install" puts programs in. A program there is
// installed even when its folder can be written (root runs it): the settings
// and logs of a user never belong beside the system's programs.
bool IsSystemProgramFolder(const fs::path& folder) {
    return folder == "/bin" || folder == "/usr/bin" || folder == "/usr/local/bin";
}

std::string Env(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

} // namespace

bool RunsAsService(const TSettingsPathInputs& in) {
    return !in.InvocationId.empty() || !in.JournalStream.empty() ||
           (in.Root && !in.InputIsTerminal);
}

TSettingsChoice ChooseSettingsPath(const TSettingsPathInputs& in) {
    if (in.Given) {
        return {*in.Given, ESettingsSource::Given};
    }
    if (in.BesideExecutableExists) {
        return {in.BesideExecutable, ESettingsSource::BesideExecutable};
    }
    if (RunsAsService(in)) {
        return {SystemSettingsPath, ESettingsSource::System};
    }
    const fs::path config = XdgConfigFolder(in.XdgConfigHome, in.Home);
    if (config.empty()) {
        return {in.BesideExecutable, ESettingsSource::BesideExecutable};
    }
    return {UserSettingsFile(config), ESettingsSource::User};
}

TSettingsPathInputs RunningEnvironment(std::optional<fs::path> given) {
    TSettingsPathInputs in;
    if (given) {
        // Messages name it in full, whatever the working folder.
        std::error_code ec;
        const fs::path absolute = fs::absolute(*given, ec);
        in.Given = ec ? *given : absolute;
    }
    in.BesideExecutable = SettingsFilePath();
    std::error_code ec;
    in.BesideExecutableExists = fs::exists(in.BesideExecutable, ec);
    in.InvocationId = Env("INVOCATION_ID");
    in.JournalStream = Env("JOURNAL_STREAM");
    in.XdgConfigHome = Env("XDG_CONFIG_HOME");
    in.Home = Env("HOME");
    in.Root = geteuid() == 0;
    in.InputIsTerminal = isatty(STDIN_FILENO) == 1;
    return in;
}

TWindowSettingsChoice ChooseWindowSettings(const TWindowSettingsInputs& in) {
    const bool installed =
        !in.ExecutableFolderWritable || IsSystemProgramFolder(in.BesideExecutable.parent_path());
    if (!installed || in.Home.empty()) {
        return {in.BesideExecutable, {}};
    }
    return {UserSettingsFile(XdgConfigFolder(in.XdgConfigHome, in.Home)),
            XdgDataFolder(in.XdgDataHome, in.Home) / "irigmon" / "logs"};
}

TWindowSettingsInputs WindowSettingsInputs() {
    TWindowSettingsInputs in;
    in.BesideExecutable = SettingsFilePath();
    in.ExecutableFolderWritable = access(in.BesideExecutable.parent_path().c_str(), W_OK) == 0;
    in.XdgConfigHome = Env("XDG_CONFIG_HOME");
    in.XdgDataHome = Env("XDG_DATA_HOME");
    in.Home = Env("HOME");
    return in;
}
