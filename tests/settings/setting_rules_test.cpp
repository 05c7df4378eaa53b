// Which texts can work for each setting, and what the setting expects.

#include "settings/setting_rules.h"

#include <gtest/gtest.h>
#include <set>
#include <vector>

namespace {

// A span has no equality operator, so the views are copied into a vector that can be compared. The
// characters themselves are not copied.
std::vector<std::u16string_view> Listed(std::span<const std::u16string_view> texts) {
    return {texts.begin(), texts.end()};
}

TEST(Validate, EachRuleTakesItsGoodTextsAndRefusesTheRest) {
    // The rows test both sides of each limit, such as 59 and 60 or 60000 and 60001. A minute needs
    // exactly two digits, so 7 and 007 are refused, while an overlap may be written 2 or 07.
    // Choices match in any case but only as a whole text, without trailing spaces. Only the
    // metrics address may be empty; its port runs from 1 to 65535, and an IPv6 host needs
    // brackets.
    const struct {
        ESetting setting;
        EValueKind kind;
        std::vector<std::u16string_view> good;
        std::vector<std::u16string_view> bad;
    } cases[] = {
        {ESetting::LogStartMinute,
         EValueKind::MinuteOfHour,
         {u"00", u"07", u"57", u"59"},
         {u"", u"7", u"60", u" 7", u"07 ", u"007", u"-1", u"5a"}},
        {ESetting::LogOverlap,
         EValueKind::WholeNumber,
         {u"0", u"2", u"59", u"07"},
         {u"", u"60", u"-1", u"abc", u"1.5", u" 2", u"+2"}},
        {ESetting::ParityCheck,
         EValueKind::OneOf,
         {u"Even", u"Odd", u"None", u"oDD", u"NONE"},
         {u"", u"sideways", u"Odd ", u"Ev"}},
        {ESetting::OffsetSign,
         EValueKind::OneOf,
         {u"IEEE 1344", u"ieee 1344", u"C37.118-2005"},
         {u"", u"C37.118", u"IEEE1344", u"Sideways"}},
        {ESetting::LatencyCorrectionMs,
         EValueKind::WholeNumber,
         {u"0", u"-12", u"60000", u"-60000"},
         {u"", u"60001", u"-60001", u"1.5", u"1e3", u"--1", u"12 "}},
        {ESetting::MetricsAddress,
         EValueKind::ListenAddress,
         {u"", u"9700", u"127.0.0.1:9700", u"[::1]:9700", u"monitor.example:65535"},
         {u"nine", u"host:", u"0", u"70000", u"::1:9700", u"[::1]9700", u" 9700"}},
        {ESetting::Input,
         EValueKind::OneOf,
         {u"Serial", u"Audio", u"audio", u"SERIAL"},
         {u"", u"Sound", u"Audio ", u"AM"}},
        {ESetting::AudioChannel,
         EValueKind::WholeNumber,
         {u"1", u"2", u"64"},
         {u"", u"0", u"65", u"-1", u"left", u"1.0"}},
        {ESetting::AudioLatencyCorrectionUs,
         EValueKind::WholeNumber,
         {u"0", u"-35", u"1000000", u"-1000000"},
         {u"", u"1000001", u"12.5", u"1e3"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.setting));
        for (const std::u16string_view text : c.good) {
            const TValidation validation = Validate(c.setting, text);
            // The message narrows each character to a byte, which is readable because the texts in
            // the table are plain ASCII.
            EXPECT_TRUE(validation.Works) << std::string(text.begin(), text.end());
            EXPECT_EQ(validation.Expected.Kind, c.kind);
        }
        for (const std::u16string_view text : c.bad) {
            const TValidation validation = Validate(c.setting, text);
            EXPECT_FALSE(validation.Works) << std::string(text.begin(), text.end());
            EXPECT_EQ(validation.Expected.Kind, c.kind) << "a refused text still says what works";
        }
    }
}

TEST(Validate, WhatEachRuleExpects) {
    // The empty text serves only to fetch the rule. It is refused here, but the result describes
    // what would work either way, so limits and choices can be read from it.
    const TValueRule minute = Validate(ESetting::LogStartMinute, u"").Expected;
    EXPECT_EQ(minute.Minimum, 0);
    EXPECT_EQ(minute.Maximum, 59);

    const TValueRule overlap = Validate(ESetting::LogOverlap, u"").Expected;
    EXPECT_EQ(overlap.Unit, EValueUnit::Minutes);
    EXPECT_EQ(overlap.Minimum, 0);
    EXPECT_EQ(overlap.Maximum, 59);

    const TValueRule latency = Validate(ESetting::LatencyCorrectionMs, u"").Expected;
    EXPECT_EQ(latency.Unit, EValueUnit::Milliseconds);
    // The range is the same on both sides of zero because a correction may go either way; the
    // overlap above starts at 0 and cannot be negative.
    EXPECT_EQ(latency.Minimum, -60000);
    EXPECT_EQ(latency.Maximum, 60000);

    EXPECT_EQ(Listed(Validate(ESetting::ParityCheck, u"").Expected.Choices),
              (std::vector<std::u16string_view>{u"Even", u"Odd", u"None"}));
    EXPECT_EQ(Listed(Validate(ESetting::OffsetSign, u"").Expected.Choices),
              (std::vector<std::u16string_view>{u"IEEE 1344", u"C37.118-2005"}));

    // The examples shown must themselves work.
    const TValueRule address = Validate(ESetting::MetricsAddress, u"x").Expected;
    EXPECT_TRUE(address.EmptyWorks);
    // This has to stop the test: with an empty list the loop below would pass without checking a
    // single example.
    ASSERT_FALSE(address.Examples.empty());
    for (const std::u16string_view example : address.Examples) {
        EXPECT_TRUE(Validate(ESetting::MetricsAddress, example).Works);
    }
    // So must each choice: a rule never refuses what it offers.
    for (const ESetting setting :
         {ESetting::ParityCheck, ESetting::OffsetSign, ESetting::Input}) {
        // The loop binds to a member of the temporary result, which keeps the whole result alive
        // until the loop ends. Going through a function that returns a reference into it would
        // not.
        for (const std::u16string_view choice : Validate(setting, u"").Expected.Choices) {
            EXPECT_TRUE(Validate(setting, choice).Works);
        }
    }
}

TEST(Validate, SettingsWithoutARuleTakeAnyText) {
    // These are the settings that the table in the first test covers. A setting that gains a rule
    // has to be added here as well, or the loop below fails as soon as the rule refuses one of the
    // three sample texts.
    const std::set<ESetting> ruled = {ESetting::LogStartMinute,      ESetting::LogOverlap,
                                      ESetting::ParityCheck,         ESetting::OffsetSign,
                                      ESetting::LatencyCorrectionMs, ESetting::MetricsAddress,
                                      ESetting::Input,               ESetting::AudioChannel,
                                      ESetting::AudioLatencyCorrectionUs};
    // Walking the catalogue means a newly added setting is checked without any change here: unless
    // it is listed above, it must accept every sample.
    for (const TSettingEntry& entry : SettingsCatalogue) {
        if (ruled.contains(entry.Setting)) {
            continue;
        }
        SCOPED_TRACE(std::string(entry.WrittenAs.begin(), entry.WrittenAs.end()));
        for (const std::u16string_view text : {u"", u"anything at all", u"-1"}) {
            const TValidation validation = Validate(entry.Setting, text);
            EXPECT_TRUE(validation.Works);
            EXPECT_EQ(validation.Expected.Kind, EValueKind::AnyText);
        }
    }
}

} // namespace
