/*
 * Checks how the text of a frame is read into numbered bits and which faults the checks on those
 * bits find. TFrameBits reads texts leniently, while HasFrameShape and ReadShapedFrame take only
 * exact frames and must then yield the same bits. On the bits rest the checks of parity, of the
 * time fields and of the unassigned bits; the time check also needs the decoded frame, and the SBS
 * check works from that alone. Each check is separate, so a frame can pass one and fail another.
 */
#include "decode/worked_frame.h"
#include "frame_fields.h"
#include "health/frame_bits.h"
#include "health/frame_checks.h"
#include "health/frame_shape.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Field takes the first bit and the number of bits, lowest weight first.
TEST(FrameBits, ReadsBitsByTheirFrameNumbers) {
    const TFrameBits bits(WorkedFrameText);
    // Seconds 56: units 6 (bits 1-4), tens 5 (bits 6-8); SBS 45296 across P9.
    EXPECT_EQ(bits.Field(1, 4), 6u);
    EXPECT_EQ(bits.Field(6, 3), 5u);
    EXPECT_EQ(bits.Field(65, 4), 5u);
    // The count is split by the marker at bit 89: bits 80 to 88 hold the low nine bits, bits 90 to
    // 97 the high eight. For 12:34:56 that is 240 + 88 * 512 = 45296. The shift binds tighter than
    // the OR, so no brackets are needed.
    EXPECT_EQ(bits.Field(80, 9) | bits.Field(90, 8) << 9, 45296u);
    EXPECT_TRUE(bits.Bit(75));
    EXPECT_FALSE(bits.Bit(9)) << "a marker reads zero";

    // Both ends of OnesBetween are included: 1 to 64 counts bits 1, 2, 63 and 64. The ones at 63,
    // 64 and 65 would show a slip where one 64-bit word gives way to the next.
    const std::u16string ones = FrameWithBits({1, 2, 63, 64, 65, 98});
    EXPECT_EQ(TFrameBits(ones).OnesBetween(1, 64), 4);
    EXPECT_EQ(TFrameBits(ones).OnesBetween(64, 98), 3);
    EXPECT_EQ(TFrameBits(ones).OnesBetween(3, 62), 0);
}

TEST(FrameBits, BothMarkerPlacementsAndLongTextsReadAlike) {
    const TFrameBits fromOne(WorkedFrameText);
    // A text may begin at bit 1 or with the reference marker at bit 0, and the reader must find
    // out which. The ones added after the end would be bits 101 to 109 if they were read.
    for (const std::u16string& text : {WithReferenceMarkerFirst(WorkedFrameText),
                                       WorkedFrameText + u"M111111111M1", u"M" + WorkedFrameText}) {
        const TFrameBits other(text);
        // Goes on to 127, past the frame's last bit, so that surplus characters cannot leave ones
        // there unnoticed.
        for (int bit = 0; bit <= 127; ++bit) {
            ASSERT_EQ(other.Bit(bit), fromOne.Bit(bit)) << "bit " << bit;
        }
    }
}

TEST(FrameShape, NinetyNineCharactersWithMarkersInPlace) {
    const std::u16string frame = BuildFrame({});
    // Takes an index into a text that starts at bit 1, so index 48 is bit 49, the marker P5, and
    // index 49 is bit 50, a data place. Each call changes a fresh copy.
    auto replaced = [&](size_t index, char16_t c) {
        std::u16string text = frame;
        text[index] = c;
        return text;
    };
    // Length and markers must both fit one of two layouts: markers at indexes 8, 18 to 98, or an M
    // at index 0 and then at 9, 19 to 89. The last row has every later marker where the second
    // layout wants it, and fails only because it starts with 0. A frame with both outer markers
    // has 100 characters and is refused here, although TFrameBits reads it.
    const struct {
        const char* what;
        std::u16string text;
        bool shaped;
    } cases[] = {
        {"worked example, bits 1 to 99", WorkedFrameText, true},
        {"all zeros", FrameWithBits({}), true},
        {"reference marker first, bits 0 to 98", WithReferenceMarkerFirst(frame), true},
        {"empty", u"", false},
        {"one character short", frame.substr(0, 98), false},
        {"both outer markers", u"M" + frame, false},
        {"end marker twice", frame + u"M", false},
        {"marker P5 missing", replaced(48, u'0'), false},
        {"end marker missing", replaced(98, u'0'), false},
        {"marker in a data place", replaced(49, u'M'), false},
        {"lower-case marker", replaced(8, u'm'), false},
        {"stray blank", replaced(3, u' '), false},
        {"stray digit 2", replaced(3, u'2'), false},
        {"NUL character", replaced(3, u'\0'), false},
        {"markers one place late", std::u16string(u"0").append(frame.substr(0, 98)), false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(HasFrameShape(c.text), c.shaped) << c.what;
    }
}

// The one-pass reading of a shaped frame finds the bits the general reading finds.
TEST(FrameShape, ShapedFrameReadsLikeAnyText) {
    std::vector<std::u16string> samples = {WorkedFrameText, BuildFrame({.Year = 28,
                                                                        .Day = 366,
                                                                        .Hour = 23,
                                                                        .Minute = 59,
                                                                        .Second = 59,
                                                                        .TzOffset = 15,
                                                                        .Ctq = 7})};
    // One frame for each data bit, so a bit read into the wrong place cannot hide behind its
    // neighbours. Numbers ending in 9 are marker places and are skipped.
    for (int bit = 1; bit <= 98; ++bit) {
        if (bit % 10 != 9) {
            samples.push_back(FrameWithBits({bit}));
        }
    }
    for (const std::u16string& sample : samples) {
        for (const std::u16string& text : {sample, WithReferenceMarkerFirst(sample)}) {
            const std::optional<TFrameBits> shaped = ReadShapedFrame(text);
            // Must stop the test here, since the loop below looks into the optional.
            ASSERT_TRUE(shaped.has_value());
            const TFrameBits general(text);
            for (int b = 0; b <= 127; ++b) {
                ASSERT_EQ(shaped->Bit(b), general.Bit(b)) << "bit " << b;
            }
        }
    }
    EXPECT_FALSE(ReadShapedFrame(u"").has_value());
}

// Bit 75 counts along with bits 1 to 74: an even number of ones over all 75 is even parity. So a
// lone one at 74 or at 75 gives odd, while ones from 76 on change nothing.
TEST(FrameParity, SenseOfBit75OverBits1To74) {
    const struct {
        const char* what;
        std::u16string text;
        EObservedParity observed;
    } cases[] = {
        {"worked example", WorkedFrameText, EObservedParity::Even},
        {"all zeros", FrameWithBits({}), EObservedParity::Even},
        {"even frame", BuildFrame({.Hour = 13, .Tfom = 5}), EObservedParity::Even},
        {"odd frame", BuildFrame({.Hour = 13, .Tfom = 5, .OddParity = true}), EObservedParity::Odd},
        {"parity bit alone", FrameWithBits({75}), EObservedParity::Odd},
        {"bit 74 covered", FrameWithBits({74}), EObservedParity::Odd},
        {"bits after 75 not covered", FrameWithBits({76, 77, 80, 97}), EObservedParity::Even},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ParityOf(TFrameBits(c.text)), c.observed) << c.what;
    }
}

// The set sense None switches the check off: both observed senses match it.
TEST(FrameParity, SetSenseAgainstObservedSense) {
    const struct {
        EParitySense sense;
        EObservedParity observed;
        bool matches;
    } cases[] = {
        {EParitySense::Even, EObservedParity::Even, true},
        {EParitySense::Even, EObservedParity::Odd, false},
        {EParitySense::Odd, EObservedParity::Odd, true},
        {EParitySense::Odd, EObservedParity::Even, false},
        {EParitySense::None, EObservedParity::Even, true},
        {EParitySense::None, EObservedParity::Odd, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ParityMatches(c.sense, c.observed), c.matches)
            << static_cast<int>(c.sense) << " " << static_cast<int>(c.observed);
    }
}

// The raw bits are passed along with the decoded frame because a digit above 9 can add up to a
// likely value: with day 10, units of 0xD would make day 23. RawDigits gives a digit's first bit
// and its value. Second 60 needs either the pending flag or 23:59 in UTC, so 05:29 at five and a
// half hours east, which is 23:59 UTC, passes. Second 61 fails even with the flag. Day 366 depends
// on the year, and year 0 is 2000, a leap year.
TEST(FrameBcd, DigitsAndCalendarRanges) {
    const struct {
        const char* what;
        TFrameFields fields;
        bool valid;
    } cases[] = {
        {"defaults", {}, true},
        {"last second of a day", {.Day = 365, .Hour = 23, .Minute = 59, .Second = 59}, true},
        {"seconds 60 without leap second", {.Hour = 12, .Second = 60}, false},
        {"seconds 60 with leap second pending", {.Hour = 12, .Second = 60, .Lsp = true}, true},
        {"seconds 60 at 23:59", {.Hour = 23, .Minute = 59, .Second = 60}, true},
        {"seconds 60 at 23:59 UTC, 18:59 in frame time",
         {.Hour = 18, .Minute = 59, .Second = 60, .TzOffset = 5},
         true},
        {"seconds 60 at 23:59 UTC, 05:29 in frame time east of UTC",
         {.Hour = 5, .Minute = 29, .Second = 60, .Tzs = true, .TzOffset = 5, .Tz30 = true},
         true},
        {"seconds 61 with leap second pending", {.Second = 61, .Lsp = true}, false},
        {"minutes 60", {.Minute = 60}, false},
        {"hours 24", {.Hour = 24}, false},
        {"day 0", {.Day = 0}, false},
        {"day 365 of 2026", {.Year = 26, .Day = 365}, true},
        {"day 366 of 2026", {.Year = 26, .Day = 366}, false},
        {"day 366 of 2028", {.Year = 28, .Day = 366}, true},
        {"day 366 of 2000", {.Year = 0, .Day = 366}, true},
        {"day 367 of 2028", {.Year = 28, .Day = 367}, false},
        {"year 99", {.Year = 99}, true},
        {"offset 15 and a half hours", {.TzOffset = 15, .Tz30 = true}, true},
        {"seconds units 0xA", {.RawDigits = {{1, 0xA}}}, false},
        {"minutes units 0xB", {.RawDigits = {{10, 0xB}}}, false},
        {"hours units 0xC", {.RawDigits = {{20, 0xC}}}, false},
        {"day units 0xD", {.Day = 10, .RawDigits = {{30, 0xD}}}, false},
        {"day tens 0xA (day 100 to the decoder)", {.RawDigits = {{35, 0xA}}}, false},
        {"year units 0xF", {.RawDigits = {{50, 0xF}}}, false},
        {"year tens 0xA", {.RawDigits = {{55, 0xA}}}, false},
    };
    for (const auto& c : cases) {
        const std::u16string text = BuildFrame(c.fields);
        EXPECT_EQ(TimeFieldsValid(TFrameBits(text), DecodeFrame(text), EOffsetSign::Ieee1344),
                  c.valid)
            << c.what;
    }
}

TEST(FrameBcd, LeapSecondAtUtcMidnightFollowsTheOffsetSign) {
    // 18:59:60 in frame time is 23:59:60 UTC only when the offset is added.
    const std::u16string text = BuildFrame({.Hour = 18, .Minute = 59, .Second = 60, .TzOffset = 5});
    const TFrameBits bits(text);
    // The same bits pass or fail by the convention alone: 18:59 plus 5 hours is 23:59 UTC, but
    // minus 5 hours it is 13:59, where a second 60 without the pending flag is wrong.
    EXPECT_TRUE(TimeFieldsValid(bits, DecodeFrame(text), EOffsetSign::Ieee1344));
    EXPECT_FALSE(TimeFieldsValid(bits, DecodeFrame(text), EOffsetSign::C37118_2005));
}

TEST(FrameBcd, UnassignedBitsMustBeZero) {
    // Several of these bits lie between the digits of the time, such as bit 5 between the units
    // and tens of the seconds. A reader that took a digit too wide would fail the second check.
    for (const int bit : {5, 14, 18, 24, 27, 28, 34, 42, 43, 44, 45, 46, 47, 48, 54, 98}) {
        const std::u16string text = BuildFrame({.ExtraOnes = {bit}});
        EXPECT_FALSE(UnassignedBitsClear(TFrameBits(text))) << "bit " << bit;
        EXPECT_TRUE(TimeFieldsValid(TFrameBits(text), DecodeFrame(text), EOffsetSign::Ieee1344))
            << "bit " << bit << " is no part of the time";
    }
    // Every assigned bit at once.
    const std::u16string full =
        BuildFrame({.Year = 99,
                    .Day = 399,
                    .Hour = 23,
                    .Minute = 59,
                    .Second = 59,
                    .Lsp = true,
                    .Ls = true,
                    .Dsp = true,
                    .Dst = true,
                    .Tzs = true,
                    .TzOffset = 15,
                    .Tz30 = true,
                    .Tfom = 15,
                    .Ctq = 7,
                    .Sbs = 131071,
                    .ExtraOnes = {1,  2,  3,  4,  10, 11, 12, 13, 20, 21, 22, 23, 30, 31,
                                  32, 33, 35, 36, 37, 38, 50, 51, 52, 53, 55, 56, 57, 58}});
    // Valid digits cannot set all their bits, as a 9 leaves two of its four clear, so ExtraOnes
    // fills in the rest. The digits are then no valid time, which is why only the unassigned bits
    // are checked here.
    EXPECT_TRUE(UnassignedBitsClear(TFrameBits(full)));
}

// The count must equal hour * 3600 + minute * 60 + second. The leap second gives 86400, one more
// than the last ordinary second of a day, and must match too. Losing bit 90, the first after P9,
// takes 512 off: 82800 at 23:00:00 becomes 82288. A zero count is compared like any other, so it
// fails at noon and passes at midnight.
TEST(FrameSbs, AgreesWithTheTimeOfDay) {
    const struct {
        const char* what;
        TFrameFields fields;
        bool matches;
    } cases[] = {
        {"midnight", {}, true},
        {"last second of a day", {.Hour = 23, .Minute = 59, .Second = 59}, true},
        {"leap second", {.Hour = 23, .Minute = 59, .Second = 60, .Lsp = true}, true},
        {"one second behind", {.Hour = 12, .Second = 1, .Sbs = 43200}, false},
        {"bit above P9 lost", {.Hour = 23, .Sbs = 23 * 3600 - 512}, false},
        {"zero at noon", {.Hour = 12, .Sbs = 0}, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SbsMatches(DecodeFrame(BuildFrame(c.fields))), c.matches) << c.what;
    }
}

} // namespace
