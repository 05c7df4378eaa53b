// irigmond's command line, and the settings that stop it before it opens
// anything: a clear message and exit status 2.

#include "http_get.h"
#include "irigmond_fixture.h"

namespace {

namespace fs = std::filesystem;

using IrigmondUsage = IrigmondTest;

TEST_F(IrigmondUsage, HelpAndVersion) {
    const ChildResult help = RunToTheEnd({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_EQ(help.err, "");
    EXPECT_EQ(help.out.rfind("Usage: irigmond [options]\n", 0), 0u) << help.out;
    for (const char* option :
         {"--settings <FILE>", "--metrics <ADDRESS>", "-h, --help", "--version", "SIGHUP",
          "/etc/irigmon/irigmon.ini", "XDG_CONFIG_HOME", "INVOCATION_ID", "Exit status"}) {
        EXPECT_NE(help.out.find(option), std::string::npos) << option;
    }
    EXPECT_EQ(RunToTheEnd({"-h"}).out, help.out);

    const ChildResult version = RunToTheEnd({"--version"});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.out, "irigmond " IRIGMON_VERSION "\n");
}

TEST_F(IrigmondUsage, BadCommandLinesExitTwo) {
    WriteSettings();
    const std::string settings = Settings().string();
    const std::string tryHelp = "\nTry 'irigmond --help' for more.\n";
    const struct {
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {{"--frobnicate"}, "Unknown option 'frobnicate'." + tryHelp},
        {{"--settings"}, "Missing value after '--settings'." + tryHelp},
        {{"--settings", settings, "extra"}, "unexpected argument 'extra'" + tryHelp},
        {{"--settings", settings, "--settings", settings},
         "each option may be given once" + tryHelp},
        {{"--settings="}, "--settings needs a file name" + tryHelp},
        {{"--metrics", "abc"},
         "bad value for --metrics: 'abc' ([HOST:]PORT, e.g. 9700 or 127.0.0.1:9700)" + tryHelp},
        {{"--metrics", "0"},
         "bad value for --metrics: '0' ([HOST:]PORT, e.g. 9700 or 127.0.0.1:9700)" + tryHelp},
        {{"--metrics", "127.0.0.1:65536"},
         "bad value for --metrics: '127.0.0.1:65536' ([HOST:]PORT, e.g. 9700 or 127.0.0.1:9700)" +
             tryHelp},
        {{"--metrics", ":9700"},
         "bad value for --metrics: ':9700' ([HOST:]PORT, e.g. 9700 or 127.0.0.1:9700)" + tryHelp},
        {{"--metrics="},
         "bad value for --metrics: '' ([HOST:]PORT, e.g. 9700 or 127.0.0.1:9700)" + tryHelp},
    };
    for (const auto& c : cases) {
        std::string joined;
        for (const std::string& arg : c.args) {
            joined += " " + arg;
        }
        SCOPED_TRACE("irigmond" + joined);
        const ChildResult run = RunToTheEnd(c.args);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_EQ(run.err, "irigmond: " + c.err);
        EXPECT_EQ(run.out, "");
    }
    EXPECT_TRUE(fs::is_empty(Logs()));
}

TEST_F(IrigmondUsage, SettingsThatCannotWorkExitTwoBeforeAnythingOpens) {
    fs::create_directory(dir / "folder.ini");
    const std::string settings = Settings().string();
    const std::string logs = Logs().string();
    const struct {
        std::string what;
        std::vector<TestSetting> settings;
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {"a settings file that is not there",
         {},
         {"--settings", (dir / "none.ini").string()},
         "cannot read the settings file " + (dir / "none.ini").string() +
             ": No such file or directory\n"},
        {"a folder as settings file",
         {},
         {"--settings", (dir / "folder.ini").string()},
         "cannot read the settings file " + (dir / "folder.ini").string() + ": is a folder\n"},
        {"a log start minute that never matches",
         {{ESetting::LogStartMinute, "7"}},
         {},
         settings + ": [General] Log Start Minute is '7'; it must be two digits, 00 to 59 (the "
                    "logs would never rotate)\n"},
        {"two bad values: both told",
         {{ESetting::ParityCheck, "sideways"}, {ESetting::LatencyCorrectionMs, "1e3"}},
         {},
         settings + ": [Health] Parity Check is 'sideways'; it must be Even, Odd or None\n" +
             "irigmond: " + settings +
             ": [Health] Latency Correction (ms) is '1e3'; it must be whole milliseconds, -60000 "
             "to 60000\n"},
        {"a data directory that is not there",
         {{ESetting::DataDirectory, logs + "/gone/"}},
         {},
         settings + ": [General] Data Directory is '" + logs + "/gone/': no such folder\n"},
        {"a data directory without its slash",
         {{ESetting::DataDirectory, logs}},
         {},
         settings + ": [General] Data Directory is '" + logs +
             "': it names a folder but does not end with '/', so the logs would land beside it "
             "with names that start with its last part\n"},
        {"a metrics address that is no address",
         {{ESetting::MetricsAddress, "localhost"}},
         {},
         settings + ": [Health] Metrics Address is 'localhost'; it must be [HOST:]PORT, e.g. "
                    "9700 or 127.0.0.1:9700\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WriteSettings(c.settings);
        std::vector<std::string> args = c.args;
        if (args.empty()) {
            args = {"--settings", settings};
        }
        const ChildResult run = RunToTheEnd(args);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_EQ(run.err, "irigmond: " + c.err);
        EXPECT_TRUE(fs::is_empty(Logs())) << "no log was started";
    }
}

TEST_F(IrigmondUsage, MetricsAddressInUseExitsTwo) {
    const TPortHolder taken;
    const std::string address = "127.0.0.1:" + std::to_string(taken.Port());
    const std::string err =
        "irigmond: cannot serve metrics on " + address + ": The bound address is already in use\n";
    WriteSettings();
    ChildResult run = RunToTheEnd({"--settings", Settings().string(), "--metrics", address});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.err, err);

    WriteSettings({{ESetting::MetricsAddress, address}});
    run = RunToTheEnd({"--settings", Settings().string()});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.err, err) << "the same from the settings";
    EXPECT_TRUE(fs::is_empty(Logs()));
}

// Without --settings the settings store's own file beside the executable
// comes first; a copy of the program shows it.
TEST_F(IrigmondUsage, SettingsBesideTheExecutable) {
    const fs::path copy = dir / "bin" / "irigmond";
    fs::create_directory(dir / "bin");
    fs::copy_file(kIrigmond, copy);
    WriteTestSettings(dir / "bin" / "irigmond.ini", {{ESetting::LogStartMinute, "60"}});
    const ChildResult run = RunToEnd({copy.string()});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.err, "irigmond: " + (dir / "bin" / "irigmond.ini").string() +
                           ": [General] Log Start Minute is '60'; it must be two digits, 00 to 59 "
                           "(the logs would never rotate)\n");
}

} // namespace
