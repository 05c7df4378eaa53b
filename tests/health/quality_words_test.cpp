#include "health/health_settings.h"
#include "health/health_verdict.h"
#include "health/quality_words.h"

#include <gtest/gtest.h>
#include <string>

namespace {

TEST(QualityWords, TimeFigureOfMerit) {
    const struct {
        int32_t code;
        std::u16string_view word;
        EQualityLevel level;
    } cases[] = {
        {0x0, u"locked", EQualityLevel::Good},
        {0x1, u"within 1 ns", EQualityLevel::Good},
        {0x2, u"within 10 ns", EQualityLevel::Good},
        {0x3, u"within 100 ns", EQualityLevel::Good},
        {0x4, u"within 1 \u00B5s", EQualityLevel::Good},
        {0x5, u"within 10 \u00B5s", EQualityLevel::Degraded},
        {0x6, u"within 100 \u00B5s", EQualityLevel::Degraded},
        {0x7, u"within 1 ms", EQualityLevel::Degraded},
        {0x8, u"within 10 ms", EQualityLevel::Bad},
        {0x9, u"within 100 ms", EQualityLevel::Bad},
        {0xA, u"within 1 s", EQualityLevel::Bad},
        {0xB, u"within 10 s", EQualityLevel::Bad},
        {0xC, u"no defined meaning", EQualityLevel::Bad},
        {0xD, u"no defined meaning", EQualityLevel::Bad},
        {0xE, u"no defined meaning", EQualityLevel::Bad},
        {0xF, u"fault: time not reliable", EQualityLevel::Bad},
        {16, u"no defined meaning", EQualityLevel::Bad},
        {-1, u"no defined meaning", EQualityLevel::Bad},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(TfomWord(c.code) == c.word) << "TFOM " << c.code;
        EXPECT_EQ(QualityFromTfom(c.code), c.level) << "TFOM " << c.code;
    }
}

TEST(QualityWords, ContinuousTimeQuality) {
    const std::u16string_view words[] = {
        u"not used",           u"within 100 ns", u"within 1 \u00B5s", u"within 10 \u00B5s",
        u"within 100 \u00B5s", u"within 1 ms",   u"within 10 ms",     u"over 10 ms or unknown"};
    for (int32_t code = 0; code < 8; ++code) {
        EXPECT_TRUE(CtqWord(code) == words[code]) << "CTQ " << code;
    }
    EXPECT_TRUE(CtqWord(8) == u"no defined meaning");
    EXPECT_TRUE(CtqWord(-1) == u"no defined meaning");
}

TEST(QualityWords, StableNames) {
    EXPECT_EQ(QualityLevelName(EQualityLevel::Good), "good");
    EXPECT_EQ(QualityLevelName(EQualityLevel::Degraded), "degraded");
    EXPECT_EQ(QualityLevelName(EQualityLevel::Bad), "bad");
    const char* names[] = {"shape", "parity", "bcd", "sbs", "jump", "announcement"};
    for (size_t i = 0; i < HealthCheckCount; ++i) {
        EXPECT_EQ(HealthCheckName(static_cast<EHealthCheck>(i)), names[i]);
    }
}

TEST(HealthSettings, TextsBothWays) {
    const struct {
        EParitySense sense;
        std::u16string_view text;
    } parities[] = {
        {EParitySense::Even, u"Even"}, {EParitySense::Odd, u"Odd"}, {EParitySense::None, u"None"}};
    for (const auto& p : parities) {
        EXPECT_TRUE(ParitySenseText(p.sense) == p.text);
        EXPECT_EQ(ParitySenseFromText(p.text), p.sense);
    }
    EXPECT_EQ(ParitySenseFromText(u"oDD"), EParitySense::Odd);
    EXPECT_EQ(ParitySenseFromText(u"Odd "), std::nullopt);
    EXPECT_EQ(ParitySenseFromText(u""), std::nullopt);

    EXPECT_TRUE(OffsetSignText(EOffsetSign::Ieee1344) == u"IEEE 1344");
    EXPECT_TRUE(OffsetSignText(EOffsetSign::C37118_2005) == u"C37.118-2005");
    EXPECT_EQ(OffsetSignFromText(u"ieee 1344"), EOffsetSign::Ieee1344);
    EXPECT_EQ(OffsetSignFromText(u"c37.118-2005"), EOffsetSign::C37118_2005);
    EXPECT_EQ(OffsetSignFromText(u"C37.118"), std::nullopt);

    const THealthSettings defaults;
    EXPECT_EQ(defaults.parity, EParitySense::Even);
    EXPECT_EQ(defaults.offsetSign, EOffsetSign::Ieee1344);
    EXPECT_EQ(defaults.latencyCorrectionMs, 0);
}

} // namespace
