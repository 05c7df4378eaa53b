// Which settings file irigmond reads: the command line, the file beside the
// executable, the system's file for a service, the user's file.

#include "settings/settings_path.h"

#include <gtest/gtest.h>

namespace {

// The baseline is a user at a terminal with a home folder. The path beside the executable is
// filled in, but no file is said to exist there, so a case has to set that flag itself.
TSettingsPathInputs Inputs() {
    TSettingsPathInputs in;
    in.BesideExecutable = "/opt/irig/irigmond.ini";
    in.Home = "/home/ops";
    in.InputIsTerminal = true;
    return in;
}

TEST(SettingsPath, ChoiceTable) {
    // Each call changes a fresh copy of the baseline, so a row shows just the inputs that matter
    // to it and no row affects another.
    const auto with = [](auto change) {
        TSettingsPathInputs in = Inputs();
        change(in);
        return in;
    };
    // Together the rows fix an order: the given path, the file beside the executable if it exists,
    // the system file for a service, the user's file under an absolute XDG_CONFIG_HOME or else
    // under the home folder, and last the path beside the executable even when nothing is there.
    const struct {
        const char* what;
        TSettingsPathInputs in;
        std::string path;
        ESettingsSource source;
        bool service;
    } cases[] = {
        {"a user at a terminal", Inputs(), "/home/ops/.config/irigmon/irigmon.ini",
         ESettingsSource::User, false},
        {"XDG_CONFIG_HOME", with([](auto& in) { in.XdgConfigHome = "/cfg"; }),
         "/cfg/irigmon/irigmon.ini", ESettingsSource::User, false},
        {"a relative XDG_CONFIG_HOME is ignored", with([](auto& in) { in.XdgConfigHome = "cfg"; }),
         "/home/ops/.config/irigmon/irigmon.ini", ESettingsSource::User, false},
        {"no home at all", with([](auto& in) { in.Home.clear(); }), "/opt/irig/irigmond.ini",
         ESettingsSource::BesideExecutable, false},
        {"--settings wins over everything", with([](auto& in) {
             in.Given = "site1.ini";
             in.BesideExecutableExists = true;
             in.InvocationId = "abc";
         }),
         "site1.ini", ESettingsSource::Given, true},
        {"the file beside the executable, when it exists", with([](auto& in) {
             in.BesideExecutableExists = true;
             in.XdgConfigHome = "/cfg";
         }),
         "/opt/irig/irigmond.ini", ESettingsSource::BesideExecutable, false},
        {"... even when run as a service", with([](auto& in) {
             in.BesideExecutableExists = true;
             in.InvocationId = "abc";
         }),
         "/opt/irig/irigmond.ini", ESettingsSource::BesideExecutable, true},
        {"started by systemd", with([](auto& in) { in.InvocationId = "0123abcd"; }),
         "/etc/irigmon/irigmon.ini", ESettingsSource::System, true},
        {"standard error to the journal", with([](auto& in) { in.JournalStream = "8:1234"; }),
         "/etc/irigmon/irigmon.ini", ESettingsSource::System, true},
        {"root without a terminal (init script, cron)", with([](auto& in) {
             in.Root = true;
             in.InputIsTerminal = false;
         }),
         "/etc/irigmon/irigmon.ini", ESettingsSource::System, true},
        {"root at a terminal is a user", with([](auto& in) { in.Root = true; }),
         "/home/ops/.config/irigmon/irigmon.ini", ESettingsSource::User, false},
        {"a user without a terminal is a user", with([](auto& in) { in.InputIsTerminal = false; }),
         "/home/ops/.config/irigmon/irigmon.ini", ESettingsSource::User, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const TSettingsChoice choice = ChooseSettingsPath(c.in);
        EXPECT_EQ(choice.Path, c.path);
        EXPECT_EQ(choice.Source, c.source);
        // Checked separately because the path does not tell it: a given path or a file beside the
        // executable wins over the system file, yet the program still counts as a service when
        // INVOCATION_ID is set.
        EXPECT_EQ(RunsAsService(c.in), c.service);
    }
}

TEST(SettingsPath, RunningEnvironmentReadsThisProcess) {
    ::setenv("XDG_CONFIG_HOME", "/tmp/xdg-test", 1);
    ::setenv("INVOCATION_ID", "", 1);
    // INVOCATION_ID is set to empty first, overwriting any value inherited from the process that
    // started the tests. Both variables are removed at the end rather than put back, so later
    // tests in this process see neither.
    const TSettingsPathInputs in = RunningEnvironment(std::nullopt);
    EXPECT_EQ(in.XdgConfigHome, "/tmp/xdg-test");
    EXPECT_EQ(in.InvocationId, "");
    // The name follows the running program, so this holds only while the test executable is called
    // settings_tests.
    EXPECT_EQ(in.BesideExecutable.filename(), "settings_tests.ini")
        << "the settings store's own file, named after the executable";
    EXPECT_FALSE(in.Given);
    // An absolute path is kept as given, while a relative one is joined to the current directory,
    // so y.ini comes back as a full path.
    EXPECT_EQ(RunningEnvironment("/x/y.ini").Given, std::filesystem::path("/x/y.ini"));
    EXPECT_EQ(RunningEnvironment("y.ini").Given, std::filesystem::current_path() / "y.ini");
    ::unsetenv("XDG_CONFIG_HOME");
    ::unsetenv("INVOCATION_ID");
}

} // namespace
