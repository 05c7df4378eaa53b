// Where the window program keeps its settings and, installed, its logs.

#include "app/window_settings_path.h"

#include <gtest/gtest.h>

namespace {

TEST(WindowSettingsPath, BesideTheExecutableUnlessItsFolderIsReadOnly) {
    const struct {
        const char* what;
        bool writable;
        const char* config;
        const char* data;
        const char* home;
        const char* settings;
        const char* logs;
    } cases[] = {
        {"a copy in a folder of its own", true, "", "", "/home/u", "/opt/x/irigmon.ini", ""},
        {"installed", false, "", "", "/home/u", "/home/u/.config/irigmon/irigmon.ini",
         "/home/u/.local/share/irigmon/logs"},
        {"installed, XDG folders set", false, "/cfg", "/dat", "/home/u",
         "/cfg/irigmon/irigmon.ini", "/dat/irigmon/logs"},
        {"relative XDG folders are ignored", false, "cfg", "dat", "/home/u",
         "/home/u/.config/irigmon/irigmon.ini", "/home/u/.local/share/irigmon/logs"},
        {"no home at all", false, "", "", "", "/opt/x/irigmon.ini", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const TWindowSettingsChoice choice =
            ChooseWindowSettings({"/opt/x/irigmon.ini", c.writable, c.config, c.data, c.home});
        EXPECT_EQ(choice.SettingsFile, c.settings);
        EXPECT_EQ(choice.DefaultLogFolder, c.logs);
    }
}

} // namespace
