// What stops irigmond before it opens anything: a settings file it cannot
// read, values that can never work, a data directory that is not there.

#include "service/settings_checks.h"
#include "support/temp_dir.h"
#include "support/test_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;

TEST(SettingsFile, ReadableMissingOrUnreadable) {
    TempDir dir;
    WriteFile(dir / "ok.ini", "[General]\r\n");
    WriteFile(dir / "empty.ini", "");
    fs::create_directory(dir / "folder.ini");
    ASSERT_EQ(::mkfifo((dir / "fifo.ini").c_str(), 0600), 0);
    fs::create_symlink(dir / "ok.ini", dir / "link.ini");
    const struct {
        std::string name;
        ESettingsFileState state;
        std::string reason;
    } cases[] = {
        {"ok.ini", ESettingsFileState::Readable, ""},
        {"empty.ini", ESettingsFileState::Readable, ""},
        {"link.ini", ESettingsFileState::Readable, ""},
        {"missing.ini", ESettingsFileState::Missing, "No such file or directory"},
        {"ok.ini/x.ini", ESettingsFileState::Unreadable, "Not a directory"},
        {"folder.ini", ESettingsFileState::Unreadable, "is a folder"},
        {"fifo.ini", ESettingsFileState::Unreadable, "is not a regular file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TSettingsFileCheck check = CheckSettingsFile(dir / c.name);
        EXPECT_EQ(check.State, c.state);
        EXPECT_EQ(check.Reason, c.reason);
    }
}

TEST(DataDirectory, MustBeAnExistingFolderEndingInSlash) {
    TempDir dir;
    fs::create_directory(dir / "logs");
    WriteFile(dir / "file", "x");
    const std::string logs = (dir / "logs").string();
    const struct {
        std::string value;
        std::optional<std::string> problem;
    } cases[] = {
        {"", std::nullopt},
        {logs + "/", std::nullopt},
        {logs + "//", std::nullopt},
        {(dir / "missing").string() + "/", "no such folder"},
        {(dir / "file").string() + "/", "it is not a folder"},
        {logs, "it names a folder but does not end with '/', so the logs would land beside it with "
               "names that start with its last part"},
        {(dir / "missing").string(), "it must be a folder ending with '/'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(DataDirectoryProblem(std::u16string(c.value.begin(), c.value.end())), c.problem);
    }
}

TEST(SettingsProblems, EachValueThatCannotWorkNamesItsKeyAndWhatItMustBe) {
    TStoredRuntimeSettings stored;
    stored.LogStartMinute = u"7";
    stored.LogOverlap = u"2";
    stored.ParityCheck = u"sideways";
    stored.OffsetSign = u"IEEE 1344";
    stored.LatencyCorrectionMs = u"0";
    stored.MetricsAddress = u"nine";
    stored.Input = u"Serial";
    stored.AudioChannel = u"1";
    stored.AudioLatencyCorrectionUs = u"0";
    stored.DataDirectory = u"/nonexistent-irigmon-folder/";
    const std::vector<std::string> expected = {
        "[General] Log Start Minute is '7'; it must be two digits, 00 to 59 (the logs would "
        "never rotate)",
        "[Health] Parity Check is 'sideways'; it must be Even, Odd or None",
        "[Health] Metrics Address is 'nine'; it must be [HOST:]PORT, e.g. 9700 or "
        "127.0.0.1:9700",
        "[General] Data Directory is '/nonexistent-irigmon-folder/': no such folder",
    };
    EXPECT_EQ(SettingsProblems(stored, false), expected);

    // A metrics address on the command line makes the stored one irrelevant.
    std::vector<std::string> withoutMetrics = expected;
    withoutMetrics.erase(withoutMetrics.begin() + 2);
    EXPECT_EQ(SettingsProblems(stored, true), withoutMetrics);
}

TEST(SettingsProblems, DefaultsWork) {
    TempDir dir;
    const TStoredRuntimeSettings stored = ReadRuntimeSettings(TSettingsStore(dir / "none.ini"));
    EXPECT_EQ(SettingsProblems(stored, false), std::vector<std::string>{});
}

} // namespace
