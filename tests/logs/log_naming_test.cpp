#include "core/session_settings.h"
#include "logs/log_naming.h"
#include "settings/ini_functions.h"
#include "support/temp_dir.h"

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>

namespace fs = std::filesystem;

namespace {

const TLogTime k5March2024At1457{2024, 3, 5, 14, 57, 0, 0};

TLogTime At(int hour, int minute, int second) {
    return {2024, 3, 5, hour, minute, second, 0};
}

TEST(FormatLogTime, TwoDigitsPerPair) {
    const struct {
        std::u16string pattern;
        TLogTime time;
        std::u16string expected;
    } cases[] = {
        {u"yymmdd", k5March2024At1457, u"240305"},
        {u"hhnn", k5March2024At1457, u"1457"},
        {u"nnss", At(0, 7, 9), u"0709"},
        {u"yymmdd", {2000, 12, 31, 23, 59, 59, 999}, u"001231"},
        {u"hhnnss", {2000, 12, 31, 23, 59, 59, 999}, u"235959"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FormatLogTime(c.pattern, c.time), c.expected);
    }
}

// Settings file of its own in a temporary folder; the clock is fixed.
class MakeFileNameTest : public ::testing::Test {
protected:
    void WriteSettings(const std::string& text) {
        std::ofstream(iniPath_, std::ios::binary) << text;
    }

    std::u16string Make(std::u16string_view dataDirectory, bool useUtc = true) {
        return MakeFileName(
            dataDirectory, useUtc,
            [this](bool utc) {
                clockAskedForUtc_ = utc;
                return k5March2024At1457;
            },
            TSettingsStore(iniPath_));
    }

    TempDir dir_;
    fs::path iniPath_ = dir_ / "irigmon.ini";
    std::optional<bool> clockAskedForUtc_;
};

TEST_F(MakeFileNameTest, DefaultsWhenNothingIsStored) {
    EXPECT_EQ(Make(u""), u"240305,1457,0,Richmond,Vantor,ACME");
    EXPECT_EQ(Make(u"/data/logs/"), u"/data/logs/240305,1457,0,Richmond,Vantor,ACME");
}

TEST_F(MakeFileNameTest, IdentitySettingsGoIntoTheName) {
    const struct {
        const char* what;
        std::string comnames;
        std::u16string expected;
    } cases[] = {
        {"all three", "Device Name=Unit 7\nLocation=Depot\nCompany=Rail Co\n",
         u"240305,1457,0,Depot,Unit 7,Rail Co"},
        {"comma kept", "Location=North,Yard\n", u"240305,1457,0,North,Yard,Vantor,ACME"},
        {"slash cannot move the log", "Device Name=../up/x\nCompany=A/B\n",
         u"240305,1457,0,Richmond,.._up_x,A_B"},
        {"empty value is an empty field", "Company=\n", u"240305,1457,0,Richmond,Vantor,"},
        {"other sections do not count", "\n[General]\nLocation=Elsewhere\n",
         u"240305,1457,0,Richmond,Vantor,ACME"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WriteSettings("[Comnames]\n" + c.comnames);
        EXPECT_EQ(Make(u""), c.expected);
    }
}

TEST_F(MakeFileNameTest, SettingsAreReadAfreshEachTime) {
    WriteSettings("[Comnames]\nLocation=Depot\n");
    EXPECT_EQ(Make(u""), u"240305,1457,0,Depot,Vantor,ACME");
    WriteSettings("[Comnames]\nLocation=Harbour\n");
    EXPECT_EQ(Make(u""), u"240305,1457,0,Harbour,Vantor,ACME");
}

TEST_F(MakeFileNameTest, ClockIsAskedForTheChosenTime) {
    for (const bool useUtc : {true, false}) {
        clockAskedForUtc_.reset();
        Make(u"", useUtc);
        EXPECT_EQ(clockAskedForUtc_, useUtc);
    }
}

TEST(IsRotationDue, OnlyAtSecondZeroOfTheStartMinute) {
    const struct {
        std::u16string startMinute;
        TLogTime now;
        bool due;
    } cases[] = {
        {u"57", At(0, 57, 0), true},   {u"57", At(14, 57, 0), true}, {u"57", At(0, 57, 1), false},
        {u"57", At(0, 56, 59), false}, {u"07", At(3, 7, 0), true},   {u"7", At(3, 7, 0), false},
        {u"60", At(3, 0, 0), false},   {u"", At(0, 0, 0), false},    {u"5700", At(0, 57, 0), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.now.Minute << ":" << c.now.Second);
        EXPECT_EQ(IsRotationDue(c.startMinute, c.now), c.due);
    }
}

// A fixed time zone five and a half hours east of UTC tells the two clocks apart.
TEST(GetLogTime, LocalDiffersFromUtcByTheZoneOffset) {
    const char* oldTz = std::getenv("TZ");
    const std::optional<std::string> savedTz =
        oldTz ? std::optional<std::string>(oldTz) : std::nullopt;
    setenv("TZ", "IST-5:30", 1);
    tzset();

    const auto minuteOfDay = [](const TLogTime& t) {
        return t.Hour * 60 + t.Minute;
    };
    bool compared = false;
    // Retried when a minute boundary falls between the readings.
    for (int attempt = 0; attempt < 5 && !compared; ++attempt) {
        const TLogTime utcBefore = GetLogTime(true);
        const TLogTime local = GetLogTime(false);
        const TLogTime utcAfter = GetLogTime(true);
        if (minuteOfDay(utcBefore) != minuteOfDay(utcAfter)) {
            continue;
        }
        compared = true;
        EXPECT_EQ((minuteOfDay(local) - minuteOfDay(utcBefore) + 1440) % 1440, 330);
        EXPECT_GE(utcBefore.Month, 1);
        EXPECT_LE(utcBefore.Month, 12);
        EXPECT_GE(utcBefore.Year, 2020);
        EXPECT_LT(utcBefore.Millisecond, 1000);
    }
    EXPECT_TRUE(compared);

    if (savedTz) {
        setenv("TZ", savedTz->c_str(), 1);
    } else {
        unsetenv("TZ");
    }
    tzset();
}

} // namespace
