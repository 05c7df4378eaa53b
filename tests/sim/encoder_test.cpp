// The frame encoder against the decoder, and the cutting of frames into packets.

#include "common/text.h"
#include "decode/decoded_frame.h"
#include "sim/frame_expectations.h"
#include "support/test_frames.h"
#include "tools/irigsim/irig_encoder.h"
#include "tools/irigsim/packetizer.h"
#include "tools/irigsim/utc_time.h"

#include <gtest/gtest.h>

namespace {

TUtcTime TimeOf(const char* timestamp) {
    const auto seconds = ParseUtcTimestamp(timestamp);
    EXPECT_TRUE(seconds.has_value()) << timestamp;
    return UtcTimeFromSeconds(seconds.value_or(0));
}

TEST(IrigEncoder, ReproducesTheWorkedExampleFrame) {
    TControlFields control;
    control.Dst = true;
    control.OffsetNegative = true;
    control.OffsetHours = 5;
    const std::string text = EncodeFrame(TimeOf("2018-01-28T12:34:56Z"), control);
    EXPECT_EQ(text, WorkedExampleFrame);
    EXPECT_EQ(DecodeFrame(FromLatin1(text)).Parity, 1);
}

struct CalendarCase {
    const char* timestamp;
    int year2;
    int day;
    int hours;
    int minutes;
    int seconds;
};

// Day and year ends, leap years (2024, 2000) and a century that is not one (2100).
const CalendarCase kCalendarCases[] = {
    {"2018-01-28T12:34:56Z", 18, 28, 12, 34, 56},  {"2024-02-29T06:07:08Z", 24, 60, 6, 7, 8},
    {"2024-03-01T00:00:00Z", 24, 61, 0, 0, 0},     {"2024-12-31T23:59:59Z", 24, 366, 23, 59, 59},
    {"2025-01-01T00:00:00Z", 25, 1, 0, 0, 0},      {"2023-12-31T23:59:59Z", 23, 365, 23, 59, 59},
    {"2000-12-31T12:00:00Z", 0, 366, 12, 0, 0},    {"2100-03-01T09:09:09Z", 0, 60, 9, 9, 9},
    {"1999-12-31T23:59:59Z", 99, 365, 23, 59, 59}, {"1970-01-01T00:00:00Z", 70, 1, 0, 0, 0},
};

TControlFields AllControlFieldsSet() {
    return TControlFields{.LeapSecondPending = true,
                          .LeapSecond = true,
                          .DstPending = true,
                          .Dst = true,
                          .OffsetNegative = true,
                          .OffsetHours = 15,
                          .OffsetHalfHour = true,
                          .TimeQuality = 15,
                          .ContinuousTimeQuality = 7};
}

TControlFields MixedControlFields() {
    return TControlFields{.LeapSecondPending = true,
                          .OffsetHours = 3,
                          .OffsetHalfHour = true,
                          .TimeQuality = 6,
                          .ContinuousTimeQuality = 5};
}

TEST(IrigEncoder, RoundTripsThroughTheDecoderWithEvenParity) {
    for (const TControlFields& control :
         {TControlFields{}, AllControlFieldsSet(), MixedControlFields()}) {
        for (const CalendarCase& c : kCalendarCases) {
            SCOPED_TRACE(c.timestamp);
            const std::string text = EncodeFrame(TimeOf(c.timestamp), control);
            ASSERT_EQ(text.size(), static_cast<size_t>(kFrameTextLength));
            EXPECT_EQ(WithoutParity(DecodeFrame(FromLatin1(text))),
                      ExpectedFrame(c.year2, c.day, c.hours, c.minutes, c.seconds, control));
            EXPECT_TRUE(IsParityEven(text));
            for (int bit = 9; bit <= kFrameTextLength; ++bit) {
                EXPECT_EQ(text[static_cast<size_t>(bit - 1)] == 'M', bit % 10 == 9) << bit;
            }
        }
    }
}

// The faults change only what they name; the rest of the frame stays that of its time.
TEST(IrigEncoder, EncodingFaultsChangeOnlyTheirBits) {
    for (const TControlFields& control : {TControlFields{}, MixedControlFields()}) {
        for (const CalendarCase& c : kCalendarCases) {
            SCOPED_TRACE(c.timestamp);
            const TUtcTime time = TimeOf(c.timestamp);
            const std::string clean = EncodeFrame(time, control);

            const std::string odd = EncodeFrame(time, control, {.OddParity = true});
            EXPECT_FALSE(IsParityEven(odd));
            for (size_t i = 0; i < clean.size(); ++i) {
                EXPECT_EQ(odd[i] != clean[i], i == 74) << "bit " << i + 1;
            }

            const std::string bad = EncodeFrame(time, control, {.BadSecondsBcd = true});
            // Units 0xB and tens 7, least significant bit first, around the unused bit 5.
            EXPECT_EQ(bad.substr(0, 9), "11010111M");
            EXPECT_TRUE(IsParityEven(bad));
            TDecodedFrame expected =
                ExpectedFrame(c.year2, c.day, c.hours, c.minutes, c.seconds, control);
            expected.Seconds = kBadBcdDecodedSeconds;
            EXPECT_EQ(WithoutParity(DecodeFrame(FromLatin1(bad))), expected);
        }
    }
}

TEST(IrigEncoder, CarriesALeapSecond) {
    TUtcTime leap = TimeOf("2016-12-31T23:59:59Z");
    leap.Second = 60;
    const std::string text = EncodeFrame(leap, {});
    EXPECT_EQ(WithoutParity(DecodeFrame(FromLatin1(text))), ExpectedFrame(16, 366, 23, 59, 60));
    EXPECT_EQ(DecodeFrame(FromLatin1(text)).SBS, 86400);
    EXPECT_TRUE(IsParityEven(text));
}

TEST(TUtcTime, CountsSecondsAcrossDayAndYearEnds) {
    const int64_t newYearsEve = ParseUtcTimestamp("2024-12-31T23:59:59Z").value_or(0);
    const TUtcTime next = UtcTimeFromSeconds(newYearsEve + 1);
    EXPECT_EQ(next.Year, 2025);
    EXPECT_EQ(next.DayOfYear, 1);
    EXPECT_EQ(next.Hour + next.Minute + next.Second, 0);
    EXPECT_EQ(ParseUtcTimestamp("2024-03-01T00:00:00Z").value_or(0) -
                  ParseUtcTimestamp("2024-02-28T00:00:00Z").value_or(0),
              2 * 86400);
    EXPECT_EQ(ParseUtcTimestamp("1970-01-01T00:00:00"), 0);
}

TEST(Packetizer, CutsFramesWithoutLoneMarkers) {
    const std::string worked = EncodeFrame(TimeOf("2018-01-28T12:34:56Z"), {});
    const auto packets = CutIntoPackets(worked);
    ASSERT_GE(packets.size(), 2u);
    EXPECT_EQ(packets[0], "0110");
    EXPECT_EQ(packets[1], "0101M");

    // Frames with all bits set, and texts where markers follow one another.
    const std::string allOnes = EncodeFrame(TimeOf("2024-12-31T23:59:59Z"), AllControlFieldsSet());
    for (const std::string& text :
         {worked, allOnes, std::string("M0101MM10M"), std::string("MM1")}) {
        SCOPED_TRACE(text);
        std::string joined;
        for (const std::string& packet : CutIntoPackets(text)) {
            EXPECT_NE(packet, kBoundaryPacket);
            EXPECT_FALSE(packet.empty());
            joined += packet;
        }
        EXPECT_EQ(joined, text);
    }
    EXPECT_EQ(WirePacket("0110"), "\n0110\r");
}

} // namespace
