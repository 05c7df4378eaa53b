// irigcheck on raw logs the live program's core wrote from the simulated
// device: the CSV it makes again is the live CSV byte for byte, and its
// summary finds the faults the device was told to make, where it made them.

#include "live_recording.h"
#include "run_irigcheck.h"
#include "support/test_files.h"

#include <gtest/gtest.h>

namespace {

struct StreamCase {
    const char* name;
    std::string start;
    int seconds;
    TDeviceFaults device;
    TLineFaults line;
    int exitCode;
    // The text summary, the raw log named raw.txt. Every frame is 21 lines:
    // 20 packets, then the boundary.
    std::string summary;
};

const StreamCase kCases[] = {
    {"clean across a year end",
     "2024-12-31T23:59:50Z",
     20,
     {},
     {},
     0,
     R"(Raw logs: 1 file, 420 lines, 420 packets
  raw.txt: 420 lines
Frames: 20, 20 good
Time span: 2024-12-31T23:59:50Z (frame 1) to 2025-01-01T00:00:09Z (frame 20)
Missing frames: 0
Jumps: 0
Failed checks: none
Arrival times: from the health logs of 1 of 1 raw log
PC - IRIG: mean +1020.000 ms, jitter 0.000 ms, +1020.000 ms to +1020.000 ms, over 19 frames with a trusted arrival
Result: clean
)"},
    {"every fourth second skipped: each gap and where it is",
     "2024-12-31T23:59:58Z",
     12,
     {.SkipEvery = 4},
     {},
     1,
     R"(Raw logs: 1 file, 189 lines, 189 packets
  raw.txt: 189 lines
Frames: 9, 9 good
Time span: 2024-12-31T23:59:58Z (frame 1) to 2025-01-01T00:00:08Z (frame 9)
Missing frames: 2 in 2 gaps
  1 after frame 3 at 2025-01-01T00:00:00Z (raw.txt:63), before frame 4 at 2025-01-01T00:00:02Z (raw.txt:84)
  1 after frame 6 at 2025-01-01T00:00:04Z (raw.txt:126), before frame 7 at 2025-01-01T00:00:06Z (raw.txt:147)
Jumps: 0
Failed checks: none
Arrival times: from the health logs of 1 of 1 raw log
PC - IRIG: mean +1020.000 ms, jitter 0.000 ms, +1020.000 ms to +1020.000 ms, over 8 frames with a trusted arrival
Result: findings
)"},
    {"five seconds back across the year end: a jump, then the time follows on",
     "2025-01-01T00:00:00Z",
     6,
     {.Jumps = {{.Seconds = -5, .AtFrame = 3}}},
     {},
     1,
     R"(Raw logs: 1 file, 126 lines, 126 packets
  raw.txt: 126 lines
Frames: 6, 5 good
Time span: 2025-01-01T00:00:00Z (frame 1) to 2025-01-01T00:00:00Z (frame 6)
Missing frames: 0
Jumps: 1
  -5 s from frame 3 at 2025-01-01T00:00:02Z (raw.txt:63) to frame 4 at 2024-12-31T23:59:58Z (raw.txt:84)
Failed checks: 1
  jump: 1 frame, first frame 4 at 2024-12-31T23:59:58Z (raw.txt:84), last frame 4 at 2024-12-31T23:59:58Z (raw.txt:84)
Arrival times: from the health logs of 1 of 1 raw log
PC - IRIG: mean +3520.000 ms, jitter 2500.000 ms, +1020.000 ms to +6020.000 ms, over 4 frames with a trusted arrival
Result: findings
)"},
    {"an hour forward: one jump, as the live program found",
     "2024-06-30T12:00:00Z",
     4,
     {.Jumps = {{.Seconds = 3600, .AtFrame = 2}}},
     {},
     1,
     R"(Raw logs: 1 file, 84 lines, 84 packets
  raw.txt: 84 lines
Frames: 4, 3 good
Time span: 2024-06-30T12:00:00Z (frame 1) to 2024-06-30T13:00:03Z (frame 4)
Missing frames: 0
Jumps: 1
  +3600 s from frame 2 at 2024-06-30T12:00:01Z (raw.txt:42) to frame 3 at 2024-06-30T13:00:02Z (raw.txt:63)
Failed checks: 1
  jump: 1 frame, first frame 3 at 2024-06-30T13:00:02Z (raw.txt:63), last frame 3 at 2024-06-30T13:00:02Z (raw.txt:63)
Arrival times: from the health logs of 1 of 1 raw log
PC - IRIG: mean -1798980.000 ms, jitter 1800000.000 ms, -3598980.000 ms to +1020.000 ms, over 2 frames with a trusted arrival
Result: findings
)"},
    {"an announced leap second follows on",
     "2016-12-31T23:59:55Z",
     10,
     {.InsertLeapSecond = true},
     {},
     0,
     R"(Raw logs: 1 file, 210 lines, 210 packets
  raw.txt: 210 lines
Frames: 10, 10 good
Time span: 2016-12-31T23:59:55Z (frame 1) to 2017-01-01T00:00:03Z (frame 10)
Missing frames: 0
Jumps: 0
Failed checks: none
Arrival times: from the health logs of 1 of 1 raw log
PC - IRIG: mean +908.889 ms, jitter 314.270 ms, +20.000 ms to +1020.000 ms, over 9 frames with a trusted arrival
Result: clean
)"},
    {"the leap second's own frame skipped: one frame missing",
     "2016-12-31T23:59:57Z",
     8,
     {.SkipEvery = 4, .InsertLeapSecond = true},
     {},
     1,
     R"(Raw logs: 1 file, 126 lines, 126 packets
  raw.txt: 126 lines
Frames: 6, 6 good
Time span: 2016-12-31T23:59:57Z (frame 1) to 2017-01-01T00:00:02Z (frame 6)
Missing frames: 1 in 1 gap
  1 after frame 3 at 2016-12-31T23:59:59Z (raw.txt:63), before frame 4 at 2017-01-01T00:00:00Z (raw.txt:84)
Jumps: 0
Failed checks: none
Arrival times: from the health logs of 1 of 1 raw log
PC - IRIG: mean +820.000 ms, jitter 400.000 ms, +20.000 ms to +1020.000 ms, over 5 frames with a trusted arrival
Result: findings
)"},
    {"a leap second at the end of March breaks the announcement rules",
     "2024-03-15T23:59:58Z",
     4,
     {.InsertLeapSecond = true},
     {},
     1,
     R"(Raw logs: 1 file, 84 lines, 84 packets
  raw.txt: 84 lines
Frames: 4, 1 good
Time span: 2024-03-15T23:59:58Z (frame 1) to 2024-03-16T00:00:00Z (frame 4)
Missing frames: 0
Jumps: 0
Failed checks: 1
  announcement: 3 frames, first frame 1 at 2024-03-15T23:59:58Z (raw.txt:21), last frame 3 at 2024-03-15T23:59:60Z (raw.txt:63)
Arrival times: from the health logs of 1 of 1 raw log
PC - IRIG: mean +686.667 ms, jitter 471.405 ms, +20.000 ms to +1020.000 ms, over 3 frames with a trusted arrival
Result: findings
)"},
    {"odd parity in every frame",
     "2024-12-31T23:59:58Z",
     5,
     {.OddParity = true},
     {},
     1,
     R"(Raw logs: 1 file, 105 lines, 105 packets
  raw.txt: 105 lines
Frames: 5, 0 good
Time span: 2024-12-31T23:59:58Z (frame 1) to 2025-01-01T00:00:02Z (frame 5)
Missing frames: 0
Jumps: 0
Failed checks: 1
  parity: 5 frames, first frame 1 at 2024-12-31T23:59:58Z (raw.txt:21), last frame 5 at 2025-01-01T00:00:02Z (raw.txt:105)
Arrival times: from the health logs of 1 of 1 raw log
Result: findings
)"},
    {"bad BCD seconds in frames 10 and 20: shown as carried, and not missing",
     "2024-12-31T23:59:40Z",
     25,
     {.BadBcd = true},
     {},
     1,
     R"(Raw logs: 1 file, 525 lines, 525 packets
  raw.txt: 525 lines
Frames: 25, 23 good
Time span: 2024-12-31T23:59:40Z (frame 1) to 2025-01-01T00:00:04Z (frame 25)
Missing frames: 0
Jumps: 0
Failed checks: 2
  bcd: 2 frames, first frame 10 carrying 24,366,23:59:81 (raw.txt:210), last frame 20 carrying 24,366,23:59:81 (raw.txt:420)
  sbs: 2 frames, first frame 10 carrying 24,366,23:59:81 (raw.txt:210), last frame 20 carrying 24,366,23:59:81 (raw.txt:420)
Arrival times: from the health logs of 1 of 1 raw log
PC - IRIG: mean +1020.000 ms, jitter 0.000 ms, +1020.000 ms to +1020.000 ms, over 22 frames with a trusted arrival
Result: findings
)"},
    // The garbage before the first line feed never reaches the raw log; an
    // empty packet is an empty line. A lost boundary makes one text of two
    // frames: it fails its shape and stands for one of the two seconds.
    {"empty packets, garbage, a boundary lost every fifth frame",
     "2024-12-31T23:59:50Z",
     12,
     {},
     {.LeadingGarbage = true, .DropBoundaryEvery = 5, .EmptyPacket = true},
     1,
     R"(Raw logs: 1 file, 261 lines, 261 packets
  raw.txt: 261 lines
Frames: 10, 8 good
Time span: 2024-12-31T23:59:50Z (frame 1) to 2025-01-01T00:00:01Z (frame 10)
Missing frames: 2 in 2 gaps
  1 after frame 4 at 2024-12-31T23:59:53Z (raw.txt:87), before frame 6 at 2024-12-31T23:59:56Z (raw.txt:152)
  1 after frame 8 at 2024-12-31T23:59:58Z (raw.txt:196), before frame 10 at 2025-01-01T00:00:01Z (raw.txt:261)
Jumps: 0
Failed checks: 1
  shape: 2 frames, first frame 5 carrying 24,366,23:59:54 (raw.txt:130), last frame 9 carrying 24,366,23:59:59 (raw.txt:239)
Arrival times: from the health logs of 1 of 1 raw log
PC - IRIG: mean +1020.000 ms, jitter 0.000 ms, +1020.000 ms to +1020.000 ms, over 7 frames with a trusted arrival
Result: findings
)"},
    // NUL and 0xB0 travel through both logs unchanged.
    {"NUL and 0xB0 bytes in place of zero bits",
     "2024-12-31T23:59:50Z",
     4,
     {},
     {.NulBytes = true, .HighBytes = true},
     1,
     R"(Raw logs: 1 file, 84 lines, 84 packets
  raw.txt: 84 lines
Frames: 4, 0 good
Time span: no frame with a readable time
Missing frames: 0
Jumps: 0
Failed checks: 1
  shape: 4 frames, first frame 1 carrying 24,366,23:59:50 (raw.txt:21), last frame 4 carrying 24,366,23:59:53 (raw.txt:84)
Arrival times: from the health logs of 1 of 1 raw log
Result: findings
)"},
};

TEST(DeviceStreams, SummaryAndCsvOfWhatTheLiveProgramLogged) {
    for (const StreamCase& c : kCases) {
        SCOPED_TRACE(c.name);
        TLiveRecording live({2024, 12, 31, 23, 50, 0, 0});
        live.Play(c.start, c.seconds, c.device, c.line);
        live.Stop();
        ASSERT_EQ(live.RawLogs().size(), 1u);
        ASSERT_EQ(live.CsvLogs().size(), 1u);

        const auto csv = live.Dir() / "again.csv";
        const ChildResult run = RunIrigcheck({"--csv", csv.string(), live.RawLogs()[0].string()});
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(WithShortNames(run.out, live.RawLogs(), {"raw.txt"}), c.summary);
        EXPECT_EQ(ReadFile(csv), ReadFile(live.CsvLogs()[0]));
    }
}

// Packets no device sends but a line can deliver, each in one read: a packet
// longer than the framer's buffer, a line feed inside a packet, a lower-case
// "m", "M " (no boundary), two boundaries in a row (an empty frame), and an
// empty packet. Played back, they give the live CSV byte for byte.
TEST(DeviceStreams, OddPacketsGiveTheLiveCsv) {
    TLiveRecording live({2024, 12, 31, 23, 50, 0, 0});
    live.Play("2024-12-31T23:59:58Z", 2);
    const std::string longPacket(1500, '1');
    for (const std::string& read :
         {"\n" + longPacket + "\r\nM\r", std::string("\n01\n10M\r\nm0110\r\nM \r\nM\r\nM\r"),
          std::string("\n\r\n\xB0\x01\r\nM\r")}) {
        live.ReceiveOneRead(read);
    }
    live.Play("2025-01-01T00:00:00Z", 2);
    live.Stop();
    ASSERT_EQ(live.RawLogs().size(), 1u);
    const std::string raw = ReadFile(live.RawLogs()[0]);
    ASSERT_NE(raw.find(longPacket + "\r\n"), std::string::npos);
    ASSERT_NE(raw.find("01\n10M\r\n"), std::string::npos);

    const auto csv = live.Dir() / "again.csv";
    const ChildResult run = RunIrigcheck({"--csv", csv.string(), live.RawLogs()[0].string()});
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_EQ(ReadFile(csv), ReadFile(live.CsvLogs()[0]));
    EXPECT_NE(run.out.find("Frames: 8, 4 good\n"), std::string::npos) << run.out;
}

} // namespace
