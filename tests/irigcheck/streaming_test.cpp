// Raw logs longer than a read block: the lines read block by block are the
// lines of the whole file, and the program's CSV is still the live one.

#include "live_recording.h"
#include "run_irigcheck.h"
#include "support/test_files.h"
#include "tools/irigcheck/log_replay.h"
#include "tools/irigcheck/raw_log.h"

#include <gtest/gtest.h>

namespace {

class LongerThanABlock : public ::testing::Test {
protected:
    // Enough seconds for the raw log to span block borders, which fall where
    // they may: inside a line, between its CR and LF, or after it.
    void SetUp() override {
        live.Play("2024-12-31T23:30:00Z", 4000);
        live.Stop();
        ASSERT_EQ(live.RawLogs().size(), 1u);
        log = live.RawLogs()[0];
        bytes = ReadFile(log);
        ASSERT_GT(bytes.size(), 2 * RawLogBlockSize);
    }

    TLiveRecording live{{2024, 12, 31, 23, 50, 0, 0}};
    std::filesystem::path log;
    std::string bytes;
};

TEST_F(LongerThanABlock, ReadLinesAreTheFileLines) {
    // A view into a block lives only until the next block is read: copies.
    std::vector<std::string> read;
    const TRawLogRead result =
        ReadRawLogLines(log, [&read](std::string_view line) { read.emplace_back(line); });
    ASSERT_TRUE(result.ok()) << result.Error;
    EXPECT_FALSE(result.LastLineUnended);
    const TRawLines whole = SplitRawLines(bytes);
    EXPECT_EQ(read, std::vector<std::string>(whole.Lines.begin(), whole.Lines.end()));
}

TEST_F(LongerThanABlock, CsvAndSummaryAreTheLiveOnes) {
    const auto csv = live.Dir() / "again.csv";
    const ChildResult run = RunIrigcheck({"--csv", csv.string(), log.string()});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_NE(run.out.find("Raw logs: 1 file, 84000 lines, 84000 packets\n"), std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("Frames: 4000, 4000 good\n"), std::string::npos) << run.out;
    EXPECT_EQ(ReadFile(csv), ReadFile(live.CsvLogs().at(0)));
}

// The replay fed the same lines in any cut of the file gives one summary: a
// frame that straddles two files is the frame it is in one.
TEST_F(LongerThanABlock, AFrameStraddlingTwoFilesIsOneFrame) {
    const auto summaryOf = [](const std::vector<std::string_view>& first,
                              const std::vector<std::string_view>& second) {
        TLogReplay replay;
        replay.BeginFile("first");
        for (const std::string_view line : first) {
            replay.Line(line);
        }
        replay.EndFile(false);
        replay.BeginFile("second");
        for (const std::string_view line : second) {
            replay.Line(line);
        }
        replay.EndFile(false);
        return replay.Summary();
    };
    const std::vector<std::string_view> lines = SplitRawLines(bytes).Lines;
    // Line 21 is the first frame's boundary: cut before it, after it, and
    // in the middle of the 2000th frame.
    for (const size_t cut : {size_t{20}, size_t{21}, size_t{1999 * 21 + 7}}) {
        SCOPED_TRACE(cut);
        const TCheckSummary summary =
            summaryOf({lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(cut)},
                      {lines.begin() + static_cast<std::ptrdiff_t>(cut), lines.end()});
        EXPECT_EQ(summary.Frames, 4000u);
        EXPECT_EQ(summary.GoodFrames, 4000u);
        EXPECT_EQ(summary.MissingFrames, 0u);
        EXPECT_EQ(summary.UnfinishedPackets, 0u);
        ASSERT_TRUE(summary.LastTimed);
        EXPECT_EQ(summary.LastTimed->File, 1u);
        EXPECT_EQ(summary.LastTimed->Line, lines.size() - cut);
    }
}

} // namespace
