#include "settings/ini_functions.h"
#include "support/temp_dir.h"

#include <array>
#include <cstdio>
#include <gtest/gtest.h>
#include <sys/wait.h>

namespace fs = std::filesystem;

namespace {

fs::path RunningExecutable() {
    return fs::read_symlink("/proc/self/exe");
}

TEST(SettingsFilePath, LiesBesideTheExecutableUnderItsLowerCasedName) {
    EXPECT_EQ(SettingsFilePath(), RunningExecutable().parent_path() / "settings_tests.ini");
    EXPECT_EQ(TSettingsStore().Path(), SettingsFilePath());
    EXPECT_EQ(TSettingsStore("/elsewhere/Other.INI").Path(), "/elsewhere/Other.INI");
}

// Runs a copy of this test program under another name; the copy prints the
// settings path it derives (see main).
std::string SettingsPathOfCopy(const fs::path& copy, int& status) {
    fs::create_directories(copy.parent_path());
    fs::copy_file(RunningExecutable(), copy, fs::copy_options::overwrite_existing);
    fs::permissions(copy, fs::perms::owner_exec, fs::perm_options::add);
    const std::string command = "'" + copy.string() + "' --print-settings-path";
    FILE* pipe = popen(command.c_str(), "r");
    std::string output;
    if (pipe) {
        std::array<char, 4096> chunk{};
        size_t n;
        while ((n = fread(chunk.data(), 1, chunk.size(), pipe)) > 0) {
            output.append(chunk.data(), n);
        }
        status = pclose(pipe);
    }
    return output;
}

TEST(SettingsFilePath, FollowsTheExecutableName) {
    TempDir dir;
    const fs::path folder = dir / "Bin.EXE.d";
    struct Case {
        const char* executable;
        const char* settings;
    };
    const Case cases[] = {
        {"IrigMon", "irigmon.ini"},
        {"Station.EXE", "station.ini"},
        {"Tool.exe.old", "tool.exe.old.ini"},
        {"\xC3\x84"
         "BC",
         "\xC3\x84"
         "bc.ini"}, // only A to Z are lowered
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.executable);
        int status = -1;
        const std::string printed = SettingsPathOfCopy(folder / c.executable, status);
        if (WIFEXITED(status) && WEXITSTATUS(status) == 126) {
            GTEST_SKIP() << "programs cannot be run from " << dir.path() << " (noexec)";
        }
        EXPECT_EQ(status, 0);
        EXPECT_EQ(printed, (folder / c.settings).string());
    }
}

} // namespace
