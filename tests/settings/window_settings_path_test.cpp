// Where the window program keeps its settings and, installed, its logs.

#include "settings/settings_path.h"

#include <gtest/gtest.h>

namespace {

TEST(WindowSettingsPath, BesideTheExecutableUnlessInstalled) {
    // A writable folder keeps the settings beside the executable, except under /usr/bin and
    // /usr/local/bin, which count as installed even when they can be written. Without a home
    // folder there is nowhere else to go, so the path beside the executable is used again.
    const struct {
        const char* what;
        const char* beside;
        bool writable;
        const char* config;
        const char* data;
        const char* home;
        const char* settings;
        // Empty in just the rows whose settings stay beside the executable: there the choice names
        // no log folder.
        const char* logs;
    } cases[] = {
        {"a copy in a folder of its own", "/opt/x/irigmon.ini", true, "", "", "/home/u",
         "/opt/x/irigmon.ini", ""},
        {"installed", "/opt/x/irigmon.ini", false, "", "", "/home/u",
         "/home/u/.config/irigmon/irigmon.ini", "/home/u/.local/share/irigmon/logs"},
        {"installed, XDG folders set", "/opt/x/irigmon.ini", false, "/cfg", "/dat", "/home/u",
         "/cfg/irigmon/irigmon.ini", "/dat/irigmon/logs"},
        {"relative XDG folders are ignored", "/opt/x/irigmon.ini", false, "cfg", "dat", "/home/u",
         "/home/u/.config/irigmon/irigmon.ini", "/home/u/.local/share/irigmon/logs"},
        {"no home at all", "/opt/x/irigmon.ini", false, "", "", "", "/opt/x/irigmon.ini", ""},
        {"installed and run by root, who may write /usr/bin", "/usr/bin/irigmon.ini", true, "", "",
         "/root", "/root/.config/irigmon/irigmon.ini", "/root/.local/share/irigmon/logs"},
        {"made and installed locally", "/usr/local/bin/irigmon.ini", true, "", "", "/home/u",
         "/home/u/.config/irigmon/irigmon.ini", "/home/u/.local/share/irigmon/logs"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The values are matched to fields by position, and four of the five are strings, so
        // swapping two, such as the config and data folders, would still compile and only show up
        // as wrong paths.
        const TWindowSettingsChoice choice =
            ChooseWindowSettings({c.beside, c.writable, c.config, c.data, c.home});
        EXPECT_EQ(choice.SettingsFile, c.settings);
        EXPECT_EQ(choice.DefaultLogFolder, c.logs);
    }
}

} // namespace
