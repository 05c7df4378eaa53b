// irigcheck's command line: what it accepts, and how it refuses bad input.

#include "common/text.h"
#include "health/health_record.h"
#include "live_recording.h"
#include "run_irigcheck.h"
#include "settings/settings_catalogue.h"
#include "support/test_files.h"
#include "tools/irigcheck/command_line.h"

#include <gtest/gtest.h>

namespace {

class CommandLine : public ::testing::Test {
protected:
    void SetUp() override {
        live.Play("2024-12-31T23:59:58Z", 2, {.OddParity = true});
        live.Stop();
        log = live.RawLogs().at(0).string();
    }

    TLiveRecording live{{2024, 12, 31, 23, 50, 0, 0}};
    std::string log;
};

TEST_F(CommandLine, BadInputExitsTwoWithAMessageAndWritesNothing) {
    const std::string missing = (live.Dir() / "missing.txt").string();
    const std::string folder = (live.Dir() / "logs").string();
    const std::string out = (live.Dir() / "out.csv").string();
    const std::string noFolder = (live.Dir() / "no-folder" / "out.csv").string();
    const std::string csvLog = live.CsvLogs().at(0).string();
    const std::string healthLog = (live.Dir() / "x.health.csv").string();
    WriteFile(healthLog, ToLatin1(HealthLogHeader()) + "\r\n");
    const std::string empty = (live.Dir() / "empty.txt").string();
    WriteFile(empty, "");
    const std::string blank = (live.Dir() / "blank.txt").string();
    WriteFile(blank, "\r\n\r\n\r\n");
    const std::string lfOnly = (live.Dir() / "lf-only.txt").string();
    WriteFile(lfOnly, "0110\nM\n");
    const std::string crOnly = (live.Dir() / "cr-only.txt").string();
    WriteFile(crOnly, "0110\rM\r");
    // A raw log named as the CSV that --csv-each would make of another.
    const std::string hour = (live.Dir() / "hour").string();
    WriteFile(hour, ReadFile(log));
    const std::string hourCsv = (live.Dir() / "hour.csv").string();
    WriteFile(hourCsv, ReadFile(log));
    const std::string dir = live.Dir().path().string();
    const std::string eachOfLog =
        (live.Dir() / std::filesystem::path(log).stem()).string() + ".csv";
    const std::string noFrames = "no frames: '";
    const std::string noText = "' holds no packet with any text (it is empty or holds blank "
                               "lines only)\n";
    const std::string notIrigmon = "is this a raw log written by irigmon?\n";
    const std::string tryHelp = "\nTry 'irigcheck --help' for more.\n";
    const struct {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{}, "no raw log given" + tryHelp},
        {{"--csv", out}, "no raw log given" + tryHelp},
        {{"--frobnicate", log}, "unknown option --frobnicate" + tryHelp},
        {{"-x", log}, "unknown option -x" + tryHelp},
        {{"--json=yes", log}, "unknown option --json=yes" + tryHelp},
        {{log, "--csv"}, "--csv needs a value" + tryHelp},
        {{"--csv=", log}, "--csv needs a file name" + tryHelp},
        {{"--parity", "sideways", log},
         "bad value for --parity: 'sideways' (Even, Odd or None)" + tryHelp},
        {{"--offset-sign=UTC", log},
         "bad value for --offset-sign: 'UTC' ('IEEE 1344' or 'C37.118-2005')" + tryHelp},
        {{missing}, "cannot read '" + missing + "': No such file or directory\n"},
        {{"--csv", out, log, missing},
         "cannot read '" + missing + "': No such file or directory\n"},
        {{folder}, "cannot read '" + folder + "': is a directory\n"},
        {{"--", "--json"}, "cannot read '--json': No such file or directory\n"},
        {{log, csvLog}, "'" + csvLog + "' is a decoded CSV log, not a raw log (.txt)\n"},
        {{healthLog}, "'" + healthLog + "' is a health log, not a raw log (.txt)\n"},
        {{"--csv", log, log}, "--csv " + log + " would overwrite the raw log '" + log + "'\n"},
        {{"--csv", noFolder, log}, "cannot make '" + noFolder + "': No such file or directory\n"},
        {{empty}, noFrames + empty + noText},
        {{"/dev/null"}, noFrames + "/dev/null" + noText},
        {{blank}, noFrames + blank + noText},
        {{"--csv", out, empty, blank},
         "no frames: none of the 2 raw logs holds a packet with any text (they are empty or "
         "hold blank lines only)\n"},
        {{log, lfOnly}, "'" + lfOnly + "': lines end in LF only: " + notIrigmon},
        {{crOnly}, "'" + crOnly + "': lines end in CR only: " + notIrigmon},
        {{"--overlap", "60", log},
         "bad value for --overlap: '60' (whole minutes, 0 to 59)" + tryHelp},
        {{"--csv-each=", log}, "--csv-each needs a folder" + tryHelp},
        {{"--csv-each", noFolder, log}, "--csv-each " + noFolder + ": no such folder\n"},
        {{"--csv-each", log, log}, "--csv-each " + log + ": not a folder\n"},
        {{"--csv-each", dir, hour, hourCsv},
         "--csv-each " + (live.Dir() / "hour.csv").string() + " would overwrite the raw log '" +
             hourCsv + "'\n"},
        {{"--csv-each", dir, log, log},
         "--csv-each would write " + eachOfLog + " for both '" + log + "' and '" + log + "'\n"},
        {{"--csv-each", dir, "--csv", eachOfLog, log},
         "--csv " + eachOfLog + " is also the --csv-each CSV of '" + log + "'\n"},
    };
    for (const auto& c : cases) {
        std::string joined;
        for (const std::string& arg : c.args) {
            joined += " " + arg;
        }
        SCOPED_TRACE("irigcheck" + joined);
        const ChildResult run = RunIrigcheck(c.args);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_EQ(run.err, "irigcheck: " + c.message);
        EXPECT_EQ(run.out, "");
        EXPECT_FALSE(std::filesystem::exists(out));
    }
    EXPECT_FALSE(ReadFile(log).empty()) << "the raw log is left as it was";
}

// The log's frames have odd parity: a finding only when even parity is asked for.
TEST_F(CommandLine, OptionsInAnyPlace) {
    const std::string out = (live.Dir() / "out.csv").string();
    const struct {
        std::vector<std::string> args;
        int exitCode;
        std::string outputBegins;
    } cases[] = {
        {{log}, 1, "Raw logs: 1 file"},
        {{log, "--json"}, 1, "{\n  \"files\": ["},
        {{"--parity", "Odd", log}, 0, "Raw logs: 1 file"},
        {{log, "--parity=none"}, 0, "Raw logs: 1 file"},
        {{"--parity=EVEN", "--json", log}, 1, "{\n"},
        {{"--offset-sign", "C37.118-2005", "--parity", "odd", log}, 0, "Raw logs"},
        {{"--csv=" + out, log}, 1, "Raw logs: 1 file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.front());
        const ChildResult run = RunIrigcheck(c.args);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(run.out.substr(0, c.outputBegins.size()), c.outputBegins);
    }
    EXPECT_EQ(ReadFile(out), ReadFile(live.CsvLogs().at(0)));
}

// Packets that never end a frame: no CSV, and a finding.
TEST_F(CommandLine, NoFrameNoCsv) {
    const auto empty = live.Dir() / "empty.txt";
    WriteFile(empty, "0110\r\n0101M\r\n");
    const auto out = live.Dir() / "out.csv";
    const ChildResult run = RunIrigcheck({"--csv", out.string(), empty.string()});
    EXPECT_EQ(run.exitCode, 1) << "packets without a boundary are a finding";
    EXPECT_EQ(run.err,
              "irigcheck: no frame in the raw logs, so no CSV: " + out.string() + " not written\n");
    EXPECT_NE(run.out.find("Frames: 0, 0 good\n  no boundary packet \"M\" among the packets: "
                           "no frame ends\n"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("Unfinished frame at the end: 2 packets after the last boundary\n"),
              std::string::npos)
        << run.out;
    EXPECT_FALSE(std::filesystem::exists(out));
}

// 50 seconds with every second one skipped: 24 gaps, of which the text lists
// 20 unless asked for all.
TEST_F(CommandLine, LongListsAreCutUnlessAllAreAsked) {
    TLiveRecording gappy({2024, 12, 31, 23, 50, 0, 0});
    gappy.Play("2024-12-31T23:59:00Z", 50, {.SkipEvery = 2});
    gappy.Stop();
    const std::string gappyLog = gappy.RawLogs().at(0).string();
    const auto listed = [](const std::string& out) {
        size_t lines = 0;
        for (size_t at = out.find("\n  1 after frame"); at != std::string::npos;
             at = out.find("\n  1 after frame", at + 1)) {
            ++lines;
        }
        return lines;
    };
    const ChildResult cut = RunIrigcheck({gappyLog});
    EXPECT_EQ(cut.exitCode, 1);
    EXPECT_NE(cut.out.find("Missing frames: 24 in 24 gaps\n"), std::string::npos) << cut.out;
    EXPECT_EQ(listed(cut.out), 20u);
    EXPECT_NE(cut.out.find("\n  ... 4 more (--all or --json lists them)\n"), std::string::npos);

    const ChildResult all = RunIrigcheck({"--all", gappyLog});
    EXPECT_EQ(listed(all.out), 24u);
    EXPECT_EQ(all.out.find("more (--all"), std::string::npos);
}

// --overlap takes the "Log Overlap" setting's values, and its default.
TEST(CommandLineOverlap, WholeMinutesZeroToFiftyNine) {
    const std::u16string_view setting = CatalogueEntry(ESetting::LogOverlap).ProgramDefault;
    const struct {
        std::vector<std::string> args;
        std::optional<int> minutes; // empty: refused
    } cases[] = {
        {{}, std::stoi(ToUtf8(setting))},
        {{"--overlap", "0"}, 0},
        {{"--overlap=59"}, 59},
        {{"--overlap", "07"}, 7},
        {{"--overlap", "60"}, std::nullopt},
        {{"--overlap", "-1"}, std::nullopt},
        {{"--overlap", "1.5"}, std::nullopt},
        {{"--overlap", " 2"}, std::nullopt},
        {{"--overlap="}, std::nullopt},
        {{"--overlap"}, std::nullopt},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = c.args;
        args.push_back("raw.txt");
        SCOPED_TRACE(testing::PrintToString(args));
        const TCheckCommandLine parsed = ParseCheckCommandLine(args);
        if (c.minutes) {
            ASSERT_EQ(parsed.Action, TCheckCommandLine::EAction::Check) << parsed.Error;
            EXPECT_EQ(parsed.Options.OverlapMinutes, *c.minutes);
        } else {
            EXPECT_EQ(parsed.Action, TCheckCommandLine::EAction::Error);
        }
    }
}

TEST(CommandLineHelp, HelpAndVersion) {
    const ChildResult help = RunIrigcheck({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_EQ(help.err, "");
    EXPECT_EQ(help.out.rfind("Usage: irigcheck [OPTIONS] RAW_LOG...\n", 0), 0u);
    for (const char* topic :
         {"--csv OUT", "--csv-each DIR", "--overlap MIN", "--json", "time order", "PC - IRIG",
          "cannot be told from a gap", "65536 bytes", "no frames", "Exit status"}) {
        EXPECT_NE(help.out.find(topic), std::string::npos) << topic;
    }
    EXPECT_EQ(RunIrigcheck({"-h", "--bogus"}).out, help.out) << "help wins over what follows";

    const ChildResult version = RunIrigcheck({"--version"});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.out, std::string("irigcheck ") + IRIGMON_VERSION + "\n");
}

} // namespace
