#include "settings/window_settings_path.h"

#include "settings/ini_functions.h"

#include <cstdlib>
#include <unistd.h>

namespace {

// An XDG base folder: the variable when it holds an absolute path, else the
// fallback under the home folder.
std::filesystem::path XdgFolder(const std::string& variable, const std::string& home,
                                const char* fallback) {
    if (!variable.empty() && variable.front() == '/') {
        return variable;
    }
    return std::filesystem::path(home) / fallback;
}

// The folders a package or "make install" puts programs in. A program there is
// installed even when its folder can be written (root runs it): the settings
// and logs of a user never belong beside the system's programs.
bool IsSystemProgramFolder(const std::filesystem::path& folder) {
    return folder == "/bin" || folder == "/usr/bin" || folder == "/usr/local/bin";
}

std::string Env(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

} // namespace

TWindowSettingsChoice ChooseWindowSettings(const TWindowSettingsInputs& in) {
    const bool installed =
        !in.ExecutableFolderWritable || IsSystemProgramFolder(in.BesideExecutable.parent_path());
    if (!installed || in.Home.empty()) {
        return {in.BesideExecutable, {}};
    }
    return {XdgFolder(in.XdgConfigHome, in.Home, ".config") / "irigmon" / "irigmon.ini",
            XdgFolder(in.XdgDataHome, in.Home, ".local/share") / "irigmon" / "logs"};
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
