#include "settings/settings_path.h"

#include "settings/ini_functions.h"

#include <cstdlib>
#include <unistd.h>

namespace fs = std::filesystem;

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
    fs::path config;
    if (fs::path(in.XdgConfigHome).is_absolute()) {
        config = in.XdgConfigHome;
    } else if (!in.Home.empty()) {
        config = fs::path(in.Home) / ".config";
    } else {
        return {in.BesideExecutable, ESettingsSource::BesideExecutable};
    }
    return {config / "irigmon" / "irigmon.ini", ESettingsSource::User};
}

TSettingsPathInputs RunningEnvironment(std::optional<fs::path> given) {
    const auto env = [](const char* name) {
        const char* value = std::getenv(name);
        return std::string(value ? value : "");
    };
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
    in.InvocationId = env("INVOCATION_ID");
    in.JournalStream = env("JOURNAL_STREAM");
    in.XdgConfigHome = env("XDG_CONFIG_HOME");
    in.Home = env("HOME");
    in.Root = geteuid() == 0;
    in.InputIsTerminal = isatty(STDIN_FILENO) == 1;
    return in;
}
