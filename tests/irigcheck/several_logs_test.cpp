// irigcheck on the logs of a run that rotated twice, once in the middle of a
// frame: given in time order they are one stream, as the live program saw it.

#include "live_recording.h"
#include "run_irigcheck.h"
#include "support/test_files.h"

#include <gtest/gtest.h>

namespace {

const std::vector<std::string> kShortNames = {"first.txt", "second.txt", "third.txt"};

// The CSV logs one after another, as one file: the header once.
std::string JoinedCsv(const std::vector<std::filesystem::path>& csvLogs) {
    std::string joined;
    for (const auto& log : csvLogs) {
        const std::string content = ReadFile(log);
        joined += joined.empty() ? content : content.substr(content.find("\r\n") + 2);
    }
    return joined;
}

class SeveralLogs : public ::testing::Test {
protected:
    // Frames 23:59:50 to 00:00:09: the logs rotate at 23:57 of the log clock
    // in the middle of the frame 23:59:55, and at 00:57 between two frames.
    void SetUp() override {
        TDeviceStream stream({}, {});
        const int64_t first = ParseUtcTimestamp("2024-12-31T23:59:50Z").value_or(0);
        for (int i = 0; i < 20; ++i) {
            const std::string bytes = stream.Next(first + i).Bytes;
            live.ArriveAfter(first + i);
            if (i == 5) {
                live.Receive(std::string_view(bytes).substr(0, 100));
                live.Tick({2024, 12, 31, 23, 57, 0, 0});
                live.Receive(std::string_view(bytes).substr(100));
                continue;
            }
            if (i == 15) {
                live.Tick({2025, 1, 1, 0, 57, 0, 0});
            }
            live.Receive(bytes);
        }
        live.Stop();
        ASSERT_EQ(live.RawLogs().size(), 3u);
        ASSERT_EQ(live.CsvLogs().size(), 3u);
    }

    TLiveRecording live{{2024, 12, 31, 23, 50, 0, 0}};
};

TEST_F(SeveralLogs, InTimeOrderAreOneStream) {
    const auto csv = live.Dir() / "again.csv";
    std::vector<std::string> args = {"--csv", csv.string()};
    for (const std::string& log : Names(live.RawLogs())) {
        args.push_back(log);
    }
    const ChildResult run = RunIrigcheck(args);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    // The frame 23:59:55 begins in the first log and ends in the second.
    EXPECT_EQ(WithShortNames(run.out, live.RawLogs(), kShortNames),
              R"(Raw logs: 3 files, 420 lines, 420 packets
  first.txt: 119 lines
  second.txt: 196 lines
  third.txt: 105 lines
Frames: 20, 20 good
Time span: 2024-12-31T23:59:50Z (frame 1) to 2025-01-01T00:00:09Z (frame 20)
Missing frames: 0
Jumps: 0
Failed checks: none
Arrival times: from the health logs of 3 of 3 raw logs
PC - IRIG: mean +1020.000 ms, jitter 0.000 ms, +1020.000 ms to +1020.000 ms, over 19 frames with a trusted arrival
Result: clean
)");
    EXPECT_EQ(ReadFile(csv), JoinedCsv(live.CsvLogs()));
}

// Without the health logs, whose arrival times would tell, the frames' own
// times decide.
TEST_F(SeveralLogs, OutOfOrderTheTimeRunsBack) {
    const std::vector<std::filesystem::path> logs = live.RawLogs();
    for (const auto& log : logs) {
        std::filesystem::path health = log;
        ASSERT_TRUE(std::filesystem::remove(health.replace_extension(".health.csv")));
    }
    const ChildResult run = RunIrigcheck({logs[1].string(), logs[0].string(), logs[2].string()});
    EXPECT_EQ(run.exitCode, 1) << run.err;
    // The second log begins with the end of a frame, the first log ends with
    // the beginning of one (which runs on into the third), and the time runs
    // back from the second log into the first and forward into the third.
    EXPECT_EQ(WithShortNames(run.out, logs, kShortNames),
              R"(Raw logs: 3 files, 420 lines, 420 packets
  second.txt: 196 lines
  first.txt: 119 lines
  third.txt: 105 lines
Frames: 20, 17 good
  1 frame cut by the start of the log or of monitoring, first frame 1 carrying 00,000,21:76:10 (second.txt:7)
Time span: 2024-12-31T23:59:56Z (frame 2) to 2025-01-01T00:00:09Z (frame 20)
Missing frames: 10 in 1 gap
  10 after frame 15 at 2024-12-31T23:59:54Z (first.txt:105), before frame 17 at 2025-01-01T00:00:06Z (third.txt:42)
Jumps: 1
  -15 s from frame 10 at 2025-01-01T00:00:04Z (second.txt:196) to frame 11 at 2024-12-31T23:59:50Z (first.txt:21)
Failed checks: 2
  shape: 1 frame, first frame 16 carrying 24,366,23:59:55 (third.txt:21), last frame 16 carrying 24,366,23:59:55 (third.txt:21)
  jump: 1 frame, first frame 11 at 2024-12-31T23:59:50Z (first.txt:21), last frame 11 at 2024-12-31T23:59:50Z (first.txt:21)
Arrival times: none kept (no health log beside the raw logs): continuity is judged by the frames' own times
Result: findings
)");
}

} // namespace
