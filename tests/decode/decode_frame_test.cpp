#include "decode/decoded_frame.h"
#include "worked_frame.h"

#include <gtest/gtest.h>
#include <string>

namespace {

TEST(BinarytoDecimal, FirstCharacterWeighsOneAndOnlyOneCounts) {
    const struct {
        std::u16string bits;
        int32_t value;
    } cases[] = {
        {u"", 0},
        {u"1", 1},
        {u"0001", 8},
        {u"1111", 15},
        {u"1010", 5},
        {u"x1", 2},
        {u"M1m1 1", 42},
        {u"\u00B91", 2}, // superscript one is not a one
        {std::u16string(17, u'1'), 131071},
        {std::u16string(31, u'1'), 2147483647},
        // The 32nd character and beyond would leave the 32-bit range: ignored.
        {std::u16string(40, u'1'), 2147483647},
        {std::u16string(31, u'0') + u"111", 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(BinarytoDecimal(c.bits), c.value) << "bits: " << c.bits.size() << " chars";
    }
}

TEST(DecodeFrame, WorkedExample) {
    EXPECT_EQ(DecodeFrame(WorkedFrameText), WorkedFrame);
}

TEST(DecodeFrame, LowerCaseMarkersAreRemovedToo) {
    std::u16string text = WorkedFrameText;
    for (char16_t& c : text) {
        if (c == u'M') {
            c = u'm';
        }
    }
    EXPECT_EQ(DecodeFrame(text), WorkedFrame);
}

TEST(DecodeFrame, OnlyTheFirst88StrippedCharactersCount) {
    // Bit 98 (stripped position 89) and a whole second frame behind it.
    std::u16string text = WorkedFrameText;
    text[97] = u'1';
    text += FrameWithBits({1, 2, 3, 4, 50, 60, 80, 97}) + u"111111";
    EXPECT_EQ(DecodeFrame(text), WorkedFrame);
}

// Every field's lowest and highest bit lands in that field with its weight, the
// SBS piece spans the removed marker P9, and the unused bits are ignored.
TEST(DecodeFrame, EachBitLandsInItsField) {
    const struct {
        int bit;
        int32_t TDecodedFrame::*field; // nullptr: the bit is not read
        int32_t value;
    } cases[] = {
        {1, &TDecodedFrame::Seconds, 1},
        {4, &TDecodedFrame::Seconds, 8},
        {6, &TDecodedFrame::Seconds, 10},
        {8, &TDecodedFrame::Seconds, 40},
        {10, &TDecodedFrame::Minutes, 1},
        {13, &TDecodedFrame::Minutes, 8},
        {15, &TDecodedFrame::Minutes, 10},
        {17, &TDecodedFrame::Minutes, 40},
        {20, &TDecodedFrame::Hours, 1},
        {23, &TDecodedFrame::Hours, 8},
        {25, &TDecodedFrame::Hours, 10},
        {26, &TDecodedFrame::Hours, 20},
        {30, &TDecodedFrame::Day, 1},
        {33, &TDecodedFrame::Day, 8},
        {35, &TDecodedFrame::Day, 10},
        {38, &TDecodedFrame::Day, 80},
        {40, &TDecodedFrame::Day, 100},
        {41, &TDecodedFrame::Day, 200},
        {50, &TDecodedFrame::Year, 1},
        {53, &TDecodedFrame::Year, 8},
        {55, &TDecodedFrame::Year, 10},
        {58, &TDecodedFrame::Year, 80},
        {60, &TDecodedFrame::LSP, 1},
        {61, &TDecodedFrame::LS, 1},
        {62, &TDecodedFrame::DSP, 1},
        {63, &TDecodedFrame::DST, 1},
        {64, &TDecodedFrame::TZS, 1},
        {65, &TDecodedFrame::TZOffset, 1},
        {68, &TDecodedFrame::TZOffset, 8},
        {70, &TDecodedFrame::TZ30M, 1},
        {71, &TDecodedFrame::TFOM, 1},
        {74, &TDecodedFrame::TFOM, 8},
        {75, &TDecodedFrame::Parity, 1},
        {76, &TDecodedFrame::CTQ, 1},
        {78, &TDecodedFrame::CTQ, 4},
        {80, &TDecodedFrame::SBS, 1},
        {88, &TDecodedFrame::SBS, 256},
        {90, &TDecodedFrame::SBS, 512},
        {97, &TDecodedFrame::SBS, 65536},
        {5, nullptr, 0},
        {14, nullptr, 0},
        {18, nullptr, 0},
        {24, nullptr, 0},
        {27, nullptr, 0},
        {28, nullptr, 0},
        {34, nullptr, 0},
        {42, nullptr, 0},
        {48, nullptr, 0},
        {54, nullptr, 0},
        {98, nullptr, 0},
    };
    for (const auto& c : cases) {
        TDecodedFrame expected;
        if (c.field != nullptr) {
            expected.*c.field = c.value;
        }
        EXPECT_EQ(DecodeFrame(FrameWithBits({c.bit})), expected) << "bit " << c.bit;
    }
}

TEST(DecodeFrame, ShortAndOddTexts) {
    TDecodedFrame allButSbs = AllOnesFrame;
    allButSbs.SBS = 0;
    const struct {
        const char* what;
        std::u16string text;
        TDecodedFrame expected;
    } cases[] = {
        {"empty text", u"", {}},
        {"complete frame of zeros", FrameWithBits({}), {}},
        {"markers anywhere are removed", u"MmM1mM", {.Seconds = 1}},
        {"a stray blank shifts later bits", u" 1", {.Seconds = 2}},
        {"a stray digit 2 shifts later bits", u"21", {.Seconds = 2}},
        {"BCD digits above 9 at face value", u"11110111", {.Seconds = 85}},
        {"88 stripped characters of ones fill every field", std::u16string(88, u'1'), AllOnesFrame},
        {"71 stripped characters leave SBS out", std::u16string(71, u'1'), allButSbs},
        {"73 stripped characters ending in 11 give SBS 3",
         std::u16string(71, u'0') + u"M11",
         {.SBS = 3}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DecodeFrame(c.text), c.expected) << c.what;
    }
    EXPECT_EQ(DecodeFrame(std::u16string_view{}), TDecodedFrame{}) << "view without data";
}

} // namespace
