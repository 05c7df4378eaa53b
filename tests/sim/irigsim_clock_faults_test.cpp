// The simulator's clock faults end to end: each option on a short reproducible run,
// checked as the monitor would log the frames it receives, and against what the
// encoder library computes for the same run.

#include "common/text.h"
#include "decode/frame_output.h"
#include "sim/simulated_run.h"
#include "sim/stream_receiver.h"

#include <gtest/gtest.h>

namespace {

struct ClockFaultCase {
    const char* name;
    std::string start;
    int frames;
    std::vector<std::string> options;
    TControlFields control; // the same options, as the library takes them
    TDeviceFaults device;
    // The CSV record of every frame the receiver decodes, in order:
    // Year,Day,Time,LSP,LS,DSP,DST,TZS,TZOffset,TZ30M,TFOM,Parity,CTQ,SBS
    std::vector<std::string> records;
};

const ClockFaultCase kCases[] = {
    {"every third frame skipped: its second is missing",
     "2024-12-31T23:59:58Z",
     7,
     {"--skip", "3"},
     {},
     {.SkipEvery = 3},
     {"24,366,23:59:58,0,0,0,0,0,0,0,0,0,0,86398", "24,366,23:59:59,0,0,0,0,0,0,0,0,1,0,86399",
      "25,001,00:00:01,0,0,0,0,0,0,0,0,1,0,1", "25,001,00:00:02,0,0,0,0,0,0,0,0,1,0,2",
      "25,001,00:00:04,0,0,0,0,0,0,0,0,1,0,4"}},
    {"skipping every frame leaves the line silent",
     "2024-12-31T23:59:58Z",
     3,
     {"--skip", "1"},
     {},
     {.SkipEvery = 1},
     {}},
    {"an hour forward at frame 2",
     "2024-06-30T12:00:00Z",
     4,
     {"--jump", "3600", "2"},
     {},
     {.Jumps = {{.Seconds = 3600, .AtFrame = 2}}},
     {"24,182,12:00:00,0,0,0,0,0,0,0,0,1,0,43200", "24,182,12:00:01,0,0,0,0,0,0,0,0,0,0,43201",
      "24,182,13:00:02,0,0,0,0,0,0,0,0,1,0,46802", "24,182,13:00:03,0,0,0,0,0,0,0,0,0,0,46803"}},
    {"back across the year end, then a day forward: jumps add up",
     "2025-01-01T00:00:01Z",
     4,
     {"--jump", "-5", "2", "--jump", "86400", "3"},
     {},
     {.Jumps = {{.Seconds = -5, .AtFrame = 2}, {.Seconds = 86400, .AtFrame = 3}}},
     {"25,001,00:00:01,0,0,0,0,0,0,0,0,1,0,1", "25,001,00:00:02,0,0,0,0,0,0,0,0,1,0,2",
      "24,366,23:59:58,0,0,0,0,0,0,0,0,0,0,86398", "25,001,23:59:59,0,0,0,0,0,0,0,0,1,0,86399"}},
    {"leap second: 23:59:59, 23:59:60, 00:00:00, pending before it",
     "2016-12-31T23:59:58Z",
     4,
     {"--leap-second"},
     {},
     {.InsertLeapSecond = true},
     {"16,366,23:59:58,1,0,0,0,0,0,0,0,0,0,86398", "16,366,23:59:59,1,0,0,0,0,0,0,0,1,0,86399",
      "16,366,23:59:60,0,0,0,0,0,0,0,0,0,0,86400", "17,001,00:00:00,0,0,0,0,0,0,0,0,1,0,0"}},
    {"leap second pending starts 59 seconds before the leap second",
     "2016-12-31T23:59:00Z",
     3,
     {"--leap-second"},
     {},
     {.InsertLeapSecond = true},
     {"16,366,23:59:00,0,0,0,0,0,0,0,0,0,0,86340", "16,366,23:59:01,1,0,0,0,0,0,0,0,0,0,86341",
      "16,366,23:59:02,1,0,0,0,0,0,0,0,0,0,86342"}},
    {"time quality from the timeline, --quality before its first step",
     "2024-12-31T23:59:58Z",
     6,
     {"--quality", "9", "--quality-timeline", "2:5,4:15"},
     {.TimeQuality = 9},
     {.QualityTimeline = {{.AtSecond = 2, .Quality = 5}, {.AtSecond = 4, .Quality = 15}}},
     {"24,366,23:59:58,0,0,0,0,0,0,0,9,0,0,86398", "24,366,23:59:59,0,0,0,0,0,0,0,9,1,0,86399",
      "25,001,00:00:00,0,0,0,0,0,0,0,5,0,0,0", "25,001,00:00:01,0,0,0,0,0,0,0,5,1,0,1",
      "25,001,00:00:02,0,0,0,0,0,0,0,15,1,0,2", "25,001,00:00:03,0,0,0,0,0,0,0,15,0,0,3"}},
    {"a timeline from second 0 overrides --quality throughout",
     "2024-12-31T23:59:58Z",
     3,
     {"--quality", "9", "--quality-timeline", "0:3,2:0"},
     {.TimeQuality = 9},
     {.QualityTimeline = {{.AtSecond = 0, .Quality = 3}, {.AtSecond = 2, .Quality = 0}}},
     {"24,366,23:59:58,0,0,0,0,0,0,0,3,0,0,86398", "24,366,23:59:59,0,0,0,0,0,0,0,3,1,0,86399",
      "25,001,00:00:00,0,0,0,0,0,0,0,0,0,0,0"}},
    {"odd parity",
     "2024-12-31T23:59:59Z",
     2,
     {"--odd-parity"},
     {},
     {.OddParity = true},
     {"24,366,23:59:59,0,0,0,0,0,0,0,0,0,0,86399", "25,001,00:00:00,0,0,0,0,0,0,0,0,1,0,0"}},
    {"bad BCD seconds in the tenth frame only, the rest of it true",
     "2024-12-31T23:59:50Z",
     11,
     {"--bad-bcd"},
     {},
     {.BadBcd = true},
     {"24,366,23:59:50,0,0,0,0,0,0,0,0,1,0,86390", "24,366,23:59:51,0,0,0,0,0,0,0,0,0,0,86391",
      "24,366,23:59:52,0,0,0,0,0,0,0,0,0,0,86392", "24,366,23:59:53,0,0,0,0,0,0,0,0,1,0,86393",
      "24,366,23:59:54,0,0,0,0,0,0,0,0,0,0,86394", "24,366,23:59:55,0,0,0,0,0,0,0,0,1,0,86395",
      "24,366,23:59:56,0,0,0,0,0,0,0,0,1,0,86396", "24,366,23:59:57,0,0,0,0,0,0,0,0,0,0,86397",
      "24,366,23:59:58,0,0,0,0,0,0,0,0,0,0,86398", "24,366,23:59:81,0,0,0,0,0,0,0,0,1,0,86399",
      "25,001,00:00:00,0,0,0,0,0,0,0,0,0,0,0"}},
    {"frames 1 and 2 dropped: two seconds missing",
     "2024-12-31T23:59:58Z",
     4,
     {"--drop-frame", "1", "--drop-frame", "2"},
     {},
     {.DropFrames = {1, 2}},
     {"24,366,23:59:58,0,0,0,0,0,0,0,0,0,0,86398", "25,001,00:00:01,0,0,0,0,0,0,0,0,1,0,1"}},
    {"frame 2 repeats the time of frame 1, frame 3 carries its own",
     "2024-12-31T23:59:58Z",
     4,
     {"--repeat-frame", "2"},
     {},
     {.RepeatFrames = {2}},
     {"24,366,23:59:58,0,0,0,0,0,0,0,0,0,0,86398", "24,366,23:59:59,0,0,0,0,0,0,0,0,1,0,86399",
      "24,366,23:59:59,0,0,0,0,0,0,0,0,1,0,86399", "25,001,00:00:01,0,0,0,0,0,0,0,0,1,0,1"}},
    {"parity fault in frame 1 only",
     "2024-12-31T23:59:58Z",
     3,
     {"--bad-parity-frame", "1"},
     {},
     {.BadParityFrames = {1}},
     {"24,366,23:59:58,0,0,0,0,0,0,0,0,0,0,86398", "24,366,23:59:59,0,0,0,0,0,0,0,0,0,0,86399",
      "25,001,00:00:00,0,0,0,0,0,0,0,0,0,0,0"}},
    {"bad BCD seconds in frame 0 only",
     "2024-12-31T23:59:58Z",
     2,
     {"--bad-bcd-frame", "0"},
     {},
     {.BadBcdFrames = {0}},
     {"24,366,23:59:81,0,0,0,0,0,0,0,0,1,0,86398", "24,366,23:59:59,0,0,0,0,0,0,0,0,1,0,86399"}},
    {"minute and hour bits flipped in frame 1, the parity fitting, the seconds of the day true",
     "2024-12-31T23:59:58Z",
     3,
     {"--flip-time", "1:10,20,30"},
     {},
     {.TimeBitFlips = {{.AtFrame = 1, .Bits = {10, 20, 30}}}},
     {"24,366,23:59:58,0,0,0,0,0,0,0,0,0,0,86398", "24,367,22:58:59,0,0,0,0,0,0,0,0,0,0,86399",
      "25,001,00:00:00,0,0,0,0,0,0,0,0,0,0,0"}},
    {"the same flips with the parity of the bits before them",
     "2024-12-31T23:59:58Z",
     3,
     {"--flip-time-bad-parity", "1:10,20,30"},
     {},
     {.TimeBitFlips = {{.AtFrame = 1, .Bits = {10, 20, 30}, .ParityFits = false}}},
     {"24,366,23:59:58,0,0,0,0,0,0,0,0,0,0,86398", "24,367,22:58:59,0,0,0,0,0,0,0,0,1,0,86399",
      "25,001,00:00:00,0,0,0,0,0,0,0,0,0,0,0"}},
    {"local time into daylight saving time, announced",
     "2024-03-10T06:59:58Z",
     3,
     {"--local", "--offset", "+5", "--dst-change", "2024-03-10T07:00:00Z"},
     {.OffsetHours = 5},
     {.LocalTime = {.Enabled = true, .Changes = {{.AtUtc = 1710054000}}}},
     {"24,070,01:59:58,0,0,1,0,0,5,0,0,0,0,7198", "24,070,01:59:59,0,0,1,0,0,5,0,0,1,0,7199",
      "24,070,03:00:00,0,0,0,1,0,4,0,0,1,0,10800"}},
    {"local time out of daylight saving time, unannounced",
     "2024-11-03T05:59:58Z",
     3,
     {"--local", "--dst", "--offset", "+5", "--dst-change-unannounced", "2024-11-03T06:00:00Z"},
     {.Dst = true, .OffsetHours = 5},
     {.LocalTime = {.Enabled = true, .Changes = {{.AtUtc = 1730613600, .Announced = false}}}},
     {"24,308,01:59:58,0,0,0,1,0,4,0,0,1,0,7198", "24,308,01:59:59,0,0,0,1,0,4,0,0,0,0,7199",
      "24,308,01:00:00,0,0,0,0,0,5,0,0,0,0,3600"}},
};

TEST(IrigsimClockFaults, EachOptionShapesTheFramesReceived) {
    for (const ClockFaultCase& c : kCases) {
        SCOPED_TRACE(c.name);
        const ChildResult run = RunOnStdout(c.start, c.frames, c.options);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        EXPECT_TRUE(run.err.empty()) << run.err;
        EXPECT_EQ(run.out, ExpectedBytes(c.start, c.frames, c.control, {}, c.device));

        const ReceivedStream received = ReceiveStream(run.out);
        std::vector<std::string> records;
        for (const TDecodedFrame& frame : received.frames) {
            records.push_back(ToLatin1(FormatCsvRecord(frame)));
        }
        EXPECT_EQ(records, c.records);
        // Every frame that goes out is whole: twenty packets and its boundary.
        EXPECT_EQ(received.packets.size(), 21 * c.records.size());
    }
}

// All at once, and with line faults: the library still knows every byte.
TEST(IrigsimClockFaults, CombineWithEachOtherAndWithLineFaults) {
    const std::string start = "2016-12-31T23:59:40Z";
    const ChildResult run = RunOnStdout(start, 30,
                                        {"--skip", "4", "--jump", "-3600", "25", "--bad-bcd",
                                         "--odd-parity", "--leap-second", "--quality-timeline",
                                         "3:4,9:2", "--garbage", "--nul", "--drop-boundary", "5"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const TDeviceFaults device{
        .SkipEvery = 4,
        .Jumps = {{.Seconds = -3600, .AtFrame = 25}},
        .InsertLeapSecond = true,
        .QualityTimeline = {{.AtSecond = 3, .Quality = 4}, {.AtSecond = 9, .Quality = 2}},
        .OddParity = true,
        .BadBcd = true};
    const TLineFaults faults{.LeadingGarbage = true, .NulBytes = true, .DropBoundaryEvery = 5};
    EXPECT_EQ(run.out, ExpectedBytes(start, 30, {}, faults, device));
}

} // namespace
