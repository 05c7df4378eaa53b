#include "common/text.h"
#include "decode/frame_output.h"
#include "worked_frame.h"

#include <gtest/gtest.h>
#include <string>

namespace {

std::string Utf8(std::u16string_view text) {
    return ToUtf8(text);
}

TEST(FrameOutput, WorkedExampleLabelsAndRecord) {
    const TDecodedFrame frame = DecodeFrame(WorkedFrameText);
    const TDisplayTexts expected = {u"18", u"12:34:56", u"028", u"0", u"0", u"0", u"1",
                                    u"1",  u"5",        u"0",   u"0", u"1", u"0", u"45296"};
    const TDisplayTexts texts = FormatDisplayTexts(frame);
    for (size_t i = 0; i < ValueLabelCount; ++i) {
        EXPECT_EQ(Utf8(texts[i]), Utf8(expected[i])) << "label " << i;
    }
    EXPECT_EQ(Utf8(FormatCsvRecord(frame)), "18,028,12:34:56,0,0,0,1,1,5,0,0,1,0,45296");
    EXPECT_EQ(Utf8(CsvHeader),
              "Year,Day,Time,LSP,LS,DSP,DST,TZS,TZOffset,TZ30M,TFOM,Parity,CTQ,SBS");
}

TEST(FrameOutput, PaddingAndValuesBeyondTheCalendar) {
    const struct {
        TDecodedFrame frame;
        const char* year;
        const char* time;
        const char* day;
        const char* record;
    } cases[] = {
        {{}, "00", "00:00:00", "000", "00,000,00:00:00,0,0,0,0,0,0,0,0,0,0,0"},
        {{.Seconds = 5, .Minutes = 4, .Hours = 3, .Day = 7, .Year = 7},
         "07",
         "03:04:05",
         "007",
         "07,007,03:04:05,0,0,0,0,0,0,0,0,0,0,0"},
        {AllOnesFrame, "165", "45:85:85", "465", "165,465,45:85:85,1,1,1,1,1,15,1,15,1,7,131071"},
    };
    for (const auto& c : cases) {
        const TDisplayTexts texts = FormatDisplayTexts(c.frame);
        EXPECT_EQ(Utf8(texts[static_cast<size_t>(EValueLabel::Year)]), c.year);
        EXPECT_EQ(Utf8(texts[static_cast<size_t>(EValueLabel::Time)]), c.time);
        EXPECT_EQ(Utf8(texts[static_cast<size_t>(EValueLabel::Day)]), c.day);
        EXPECT_EQ(Utf8(FormatCsvRecord(c.frame)), c.record);
    }
}

TEST(FrameOutput, EachPlainValueGoesToItsLabel) {
    // Distinct values show a swapped label or column at once.
    const TDecodedFrame frame{.LSP = 1,
                              .LS = 2,
                              .DSP = 3,
                              .DST = 4,
                              .TZS = 5,
                              .TZOffset = 6,
                              .TZ30M = 7,
                              .TFOM = 8,
                              .Parity = 9,
                              .CTQ = 10,
                              .SBS = 11};
    const TDisplayTexts texts = FormatDisplayTexts(frame);
    for (size_t i = static_cast<size_t>(EValueLabel::LSP); i < ValueLabelCount; ++i) {
        EXPECT_EQ(Utf8(texts[i]), std::to_string(i - 2)) << "label " << i;
    }
    EXPECT_EQ(Utf8(FormatCsvRecord(frame)), "00,000,00:00:00,1,2,3,4,5,6,7,8,9,10,11");
}

} // namespace
