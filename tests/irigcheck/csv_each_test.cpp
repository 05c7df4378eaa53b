// irigcheck --csv-each: the CSV of every hour made again from its raw log,
// byte for byte as the live program wrote it, also when the logs rotated in
// the middle of a frame.

#include "live_recording.h"
#include "run_irigcheck.h"
#include "support/test_files.h"

#include <gtest/gtest.h>
#include <map>

namespace {

// The files of a folder by name, with their bytes.
std::map<std::string, std::string> FolderContent(const std::filesystem::path& dir) {
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        files[entry.path().filename().string()] = ReadFile(entry.path());
    }
    return files;
}

std::map<std::string, std::string> LiveCsvs(const TLiveRecording& live) {
    std::map<std::string, std::string> files;
    for (const auto& csv : live.CsvLogs()) {
        files[csv.filename().string()] = ReadFile(csv);
    }
    return files;
}

// Frames 23:59:50 to 23:59:59; the logs rotate at 23:57 of the log clock
// while the frame 23:59:55 is on the line, after `cutAt` of its bytes. A
// frame is complete when its boundary packet's CR arrives: the live program
// then writes its record into the CSV of the hour whose raw log takes "M".
struct CutCase {
    const char* name;
    size_t cutAt; // in the frame's bytes, counted from its end when fromEnd
    bool fromEnd;
};

const CutCase kCuts[] = {
    {"inside a packet", 100, false},
    {"right before the boundary packet's LF", 3, true},
    {"between the boundary's M and its CR", 1, true},
    {"right after the boundary packet", 0, true},
};

TEST(CsvEach, EveryHourAsTheLiveProgramWroteIt) {
    for (const CutCase& c : kCuts) {
        SCOPED_TRACE(c.name);
        TLiveRecording live({2024, 12, 31, 23, 50, 0, 0});
        TDeviceStream stream({}, {});
        const int64_t first = ParseUtcTimestamp("2024-12-31T23:59:50Z").value_or(0);
        for (int i = 0; i < 10; ++i) {
            const std::string bytes = stream.Next(first + i).Bytes;
            if (i != 5) {
                live.Receive(bytes);
                continue;
            }
            const size_t cut = c.fromEnd ? bytes.size() - c.cutAt : c.cutAt;
            live.Receive(std::string_view(bytes).substr(0, cut));
            live.Tick({2024, 12, 31, 23, 57, 0, 0});
            live.Receive(std::string_view(bytes).substr(cut));
        }
        live.Stop();
        ASSERT_EQ(live.RawLogs().size(), 2u);
        ASSERT_EQ(live.CsvLogs().size(), 2u);

        const auto out = live.Dir() / "again";
        std::filesystem::create_directory(out);
        std::vector<std::string> args = {"--csv-each", out.string()};
        for (const std::string& log : Names(live.RawLogs())) {
            args.push_back(log);
        }
        const ChildResult run = RunIrigcheck(args);
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(run.err, "");
        EXPECT_NE(run.out.find("Frames: 10, 10 good\n"), std::string::npos) << run.out;
        EXPECT_EQ(FolderContent(out), LiveCsvs(live));
    }
}

// An hour whose raw log holds only the beginning of a frame: live made no
// CSV for it, and neither does irigcheck, which says so. With --csv beside
// it, the one CSV of all hours is written too.
TEST(CsvEach, AnHourWithoutABoundaryGetsNoCsv) {
    TLiveRecording live({2024, 12, 31, 23, 50, 0, 0});
    TDeviceStream stream({}, {});
    const int64_t first = ParseUtcTimestamp("2024-12-31T23:59:50Z").value_or(0);
    const std::string bytes = stream.Next(first).Bytes;
    live.Receive(std::string_view(bytes).substr(0, 100));
    live.Tick({2024, 12, 31, 23, 57, 0, 0});
    live.Receive(std::string_view(bytes).substr(100));
    live.Play("2024-12-31T23:59:51Z", 3);
    live.Stop();
    ASSERT_EQ(live.RawLogs().size(), 2u);
    ASSERT_EQ(live.CsvLogs().size(), 1u);

    const auto out = live.Dir() / "again";
    std::filesystem::create_directory(out);
    const auto all = live.Dir() / "all.csv";
    const std::vector<std::filesystem::path> raw = live.RawLogs();
    const ChildResult run = RunIrigcheck(
        {"--csv-each", out.string(), raw[0].string(), "--csv", all.string(), raw[1].string()});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    std::filesystem::path unmade = out / raw[0].filename();
    unmade.replace_extension(".csv");
    EXPECT_EQ(run.err, "irigcheck: no frame completes in '" + raw[0].string() +
                           "', so no CSV: " + unmade.string() + " not written\n");
    EXPECT_EQ(FolderContent(out), LiveCsvs(live));
    EXPECT_EQ(ReadFile(all), ReadFile(live.CsvLogs()[0]));
}

} // namespace
