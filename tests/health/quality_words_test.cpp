#include "health/health_settings.h"
#include "health/health_verdict.h"
#include "health/quality_words.h"

#include <gtest/gtest.h>

namespace {

// The front ends word the codes; the mark is the core's.
TEST(QualityWords, TimeFigureOfMerit) {
    const struct {
        int32_t code;
        EQualityLevel level;
    } cases[] = {
        {0x0, EQualityLevel::Good},     {0x1, EQualityLevel::Good},
        {0x2, EQualityLevel::Good},     {0x3, EQualityLevel::Good},
        {0x4, EQualityLevel::Good},     {0x5, EQualityLevel::Degraded},
        {0x6, EQualityLevel::Degraded}, {0x7, EQualityLevel::Degraded},
        {0x8, EQualityLevel::Bad},      {0x9, EQualityLevel::Bad},
        {0xA, EQualityLevel::Bad},      {0xB, EQualityLevel::Bad},
        {0xC, EQualityLevel::Bad},      {0xD, EQualityLevel::Bad},
        {0xE, EQualityLevel::Bad},      {0xF, EQualityLevel::Bad},
        {16, EQualityLevel::Bad},       {-1, EQualityLevel::Bad},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(QualityFromTfom(c.code), c.level) << "TFOM " << c.code;
    }
}

TEST(QualityWords, StableNames) {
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
    EXPECT_EQ(defaults.Parity, EParitySense::Even);
    EXPECT_EQ(defaults.OffsetSign, EOffsetSign::Ieee1344);
    EXPECT_EQ(defaults.LatencyCorrectionMs, 0);
}

} // namespace
