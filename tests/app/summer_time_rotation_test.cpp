// The log names across the changes of summer time: the session ticks on a
// clock that reads real time zones, and each name stays one stretch of time,
// begun at a moment the clock read second :00 of the Log Start Minute.

#include "core/monitor_session.h"
#include "fake_serial_port.h"
#include "support/temp_dir.h"
#include "support/test_settings.h"
#include "support/zone_for_test.h"

#include <ctime>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// "2024-10-27T00:57:00Z" in milliseconds since 1970.
int64_t UtcMs(const std::string& text) {
    // Zeroed first, because strptime fills only the fields its format names and timegm reads
    // others as well.
    std::tm parts{};
    strptime(text.c_str(), "%Y-%m-%dT%H:%M:%SZ", &parts);
    // timegm takes the fields as UTC whatever zone the test has set, where mktime would shift them
    // by that zone. The value is widened to 64 bits before it is multiplied.
    return int64_t{timegm(&parts)} * 1000;
}

// The reverse of UtcMs, down to whole seconds: a tick at 250 ms past prints as the second it falls
// in.
std::string UtcMsText(int64_t ms) {
    const std::time_t seconds = static_cast<std::time_t>(ms / 1000);
    std::tm parts{};
    gmtime_r(&seconds, &parts);
    char text[32];
    // Builds the string from the buffer and the length strftime returns. The text is 20
    // characters, so it fits the 32 with its terminator.
    return {text, std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts)};
}

// "241027,0157" of a log's full name.
std::string NameTime(const std::u16string& path) {
    // The 11 characters are date, comma and time: 6 + 1 + 4. With no slash in the path, rfind
    // gives npos, the + 1 wraps to 0 and the name is read from the start.
    const std::u16string name = path.substr(path.rfind(u'/') + 1, 11);
    // Each UTF-16 unit is cut to one char, which loses nothing as long as the part is digits and a
    // comma.
    return std::string(name.begin(), name.end());
}

// A stretch of the logs: their name's time, and when a tick first named them.
struct Stretch {
    std::string name;
    // The time of the tick, not the moment in the name, so it can lie up to one step after that
    // moment.
    int64_t fromMs = 0;
};

class SummerTimeRotation : public ::testing::Test {
protected:
    void SetUp() override { std::filesystem::create_directory(dir / "logs"); }

    // The stretches of names the session gives, ticking every `stepMs` from
    // `fromMs` (a quarter second past) to `toMs`, the names made at the first.
    std::vector<Stretch> Run(const std::string& startMinute, bool useUtc, int64_t fromMs,
                             int64_t toMs, int64_t stepMs) {
        // Written before the session is made, as its settings store is given this same file.
        WriteTestSettings(dir / "irigmon.ini",
                          {{ESetting::LogStartMinute, startMinute},
                           {ESetting::UseUTC, useUtc ? "1" : "0"},
                           {ESetting::DataDirectory, (dir / "logs").string() + "/"},
                           {ESetting::GoOnlineAtStartup, "0"}});
        // The quarter second keeps ticks off the exact moments: every step in the table is whole
        // seconds, so each tick falls at .250 of a second.
        int64_t nowMs = fromMs + 250;
        TFakeSerialPort port;
        // The clock reads nowMs by reference, so moving that variable moves the session's time
        // with no waiting. nowMs and port are declared before the session and so outlive it.
        TMonitorSession session(port, {}, TSettingsStore(dir / "irigmon.ini"),
                                [&nowMs](bool utc) { return LogTimeAt(nowMs, utc); });
        session.ApplySettings();
        // Taken before the first tick, so this name carries the starting time and not the start
        // minute: 23:30Z in Berlin gives 0130 although the minute is 57.
        std::vector<Stretch> stretches{{NameTime(session.CsvLogFileName()), nowMs}};
        // Time moves on before each tick, the first included. With the quarter second added, a
        // span ending at 03:30:00 in steps of 1000 has its last tick at 03:29:59.250.
        for (nowMs += stepMs; nowMs <= toMs; nowMs += stepMs) {
            session.Tick();
            const std::string name = NameTime(session.CsvLogFileName());
            // Only a changed name opens a stretch. A name that came back after another one would
            // be added again, and the count of stretches would then show it.
            if (name != stretches.back().name) {
                stretches.push_back({name, nowMs});
            }
        }
        return stretches;
    }

    TempDir dir;
};

TEST_F(SummerTimeRotation, EachLogNameIsOneStretchBegunAtItsMoment) {
    // Each row: the zone, Log Start Minute, Use UTC, the ticks' span and step,
    // and the stretches: from which moment (UTC) which name holds the logs.
    // Where local time shows the start minute twice, the second time renames
    // to the same name, so the stretch goes on.
    const struct {
        const char* what;
        std::string zone;
        std::string startMinute;
        bool useUtc;
        std::string from;
        std::string to;
        // Also the tolerance of the check below: a stretch must begin less than one step after its
        // moment.
        int64_t stepMs;
        // UTC moment, then name. In the first row Berlin is at UTC+2 until 01:00Z and UTC+1 after
        // it, so 00:57Z and 01:57Z both read 02:57 and 0257 lasts until 02:57Z.
        std::vector<std::pair<std::string, std::string>> stretches;
    } cases[] = {
        {"Berlin, autumn: 02:57 twice",
         "Europe/Berlin",
         "57",
         false,
         "2024-10-26T23:30:00Z",
         "2024-10-27T03:30:00Z",
         1000,
         {{"2024-10-26T23:30:00Z", "241027,0130"},
          {"2024-10-26T23:57:00Z", "241027,0157"},
          {"2024-10-27T00:57:00Z", "241027,0257"},
          {"2024-10-27T02:57:00Z", "241027,0357"}}},
        {"Berlin, autumn, ticks ten minutes apart",
         "Europe/Berlin",
         "57",
         false,
         "2024-10-26T23:31:07Z",
         "2024-10-27T03:30:00Z",
         600'000,
         {{"2024-10-26T23:31:07Z", "241027,0131"},
          {"2024-10-26T23:57:00Z", "241027,0157"},
          {"2024-10-27T00:57:00Z", "241027,0257"},
          {"2024-10-27T02:57:00Z", "241027,0357"}}},
        {"Berlin, spring: no 02:57",
         "Europe/Berlin",
         "57",
         false,
         "2024-03-30T23:30:00Z",
         "2024-03-31T03:30:00Z",
         1000,
         {{"2024-03-30T23:30:00Z", "240331,0030"},
          {"2024-03-30T23:57:00Z", "240331,0057"},
          {"2024-03-31T00:57:00Z", "240331,0157"},
          {"2024-03-31T01:57:00Z", "240331,0357"},
          {"2024-03-31T02:57:00Z", "240331,0457"}}},
        {"New York, autumn: 01:30 twice",
         "America/New_York",
         "30",
         false,
         "2024-11-03T04:45:00Z",
         "2024-11-03T08:00:00Z",
         1000,
         {{"2024-11-03T04:45:00Z", "241103,0045"},
          {"2024-11-03T05:30:00Z", "241103,0130"},
          {"2024-11-03T07:30:00Z", "241103,0230"}}},
        {"New York, spring: no 02:30",
         "America/New_York",
         "30",
         false,
         "2024-03-10T05:45:00Z",
         "2024-03-10T08:45:00Z",
         1000,
         {{"2024-03-10T05:45:00Z", "240310,0045"},
          {"2024-03-10T06:30:00Z", "240310,0130"},
          {"2024-03-10T07:30:00Z", "240310,0330"},
          {"2024-03-10T08:30:00Z", "240310,0430"}}},
        {"New York, spring, at the change itself, ticks missing second :00",
         "America/New_York",
         "00",
         false,
         "2024-03-10T05:30:00Z",
         "2024-03-10T08:30:00Z",
         13'000,
         {{"2024-03-10T05:30:00Z", "240310,0030"},
          {"2024-03-10T06:00:00Z", "240310,0100"},
          {"2024-03-10T07:00:00Z", "240310,0300"},
          {"2024-03-10T08:00:00Z", "240310,0400"}}},
        {"Lord Howe, spring: half an hour skipped, no 02:15",
         "Australia/Lord_Howe",
         "15",
         false,
         "2024-10-05T14:00:00Z",
         "2024-10-05T16:30:00Z",
         1000,
         {{"2024-10-05T14:00:00Z", "241006,0030"},
          {"2024-10-05T14:45:00Z", "241006,0115"},
          {"2024-10-05T16:15:00Z", "241006,0315"}}},
        {"Lord Howe, spring: 01:57 to 02:57 is half an hour",
         "Australia/Lord_Howe",
         "57",
         false,
         "2024-10-05T14:00:00Z",
         "2024-10-05T17:00:00Z",
         1000,
         {{"2024-10-05T14:00:00Z", "241006,0030"},
          {"2024-10-05T14:27:00Z", "241006,0057"},
          {"2024-10-05T15:27:00Z", "241006,0157"},
          {"2024-10-05T15:57:00Z", "241006,0257"},
          {"2024-10-05T16:57:00Z", "241006,0357"}}},
        {"Lord Howe, autumn: half an hour repeated, 01:45 twice",
         "Australia/Lord_Howe",
         "45",
         false,
         "2024-04-06T13:50:00Z",
         "2024-04-06T16:30:00Z",
         1000,
         {{"2024-04-06T13:50:00Z", "240407,0050"},
          {"2024-04-06T14:45:00Z", "240407,0145"},
          {"2024-04-06T16:15:00Z", "240407,0245"}}},
        {"Lord Howe, autumn, ticks ten minutes apart",
         "Australia/Lord_Howe",
         "45",
         false,
         "2024-04-06T13:51:07Z",
         "2024-04-06T16:30:00Z",
         600'000,
         {{"2024-04-06T13:51:07Z", "240407,0051"},
          {"2024-04-06T14:45:00Z", "240407,0145"},
          {"2024-04-06T16:15:00Z", "240407,0245"}}},
        {"Lord Howe, autumn: 01:15 once",
         "Australia/Lord_Howe",
         "15",
         false,
         "2024-04-06T13:50:00Z",
         "2024-04-06T16:00:00Z",
         1000,
         {{"2024-04-06T13:50:00Z", "240407,0050"},
          {"2024-04-06T14:15:00Z", "240407,0115"},
          {"2024-04-06T15:45:00Z", "240407,0215"}}},
        {"Kathmandu, no summer time, 45 minutes off the hour",
         "Asia/Kathmandu",
         "57",
         false,
         "2024-10-26T23:30:00Z",
         "2024-10-27T02:30:00Z",
         1000,
         {{"2024-10-26T23:30:00Z", "241027,0515"},
          {"2024-10-27T00:12:00Z", "241027,0557"},
          {"2024-10-27T01:12:00Z", "241027,0657"},
          {"2024-10-27T02:12:00Z", "241027,0757"}}},
        {"Use UTC in Berlin through its autumn change",
         "Europe/Berlin",
         "57",
         true,
         "2024-10-26T23:30:00Z",
         "2024-10-27T02:30:00Z",
         1000,
         {{"2024-10-26T23:30:00Z", "241026,2330"},
          {"2024-10-26T23:57:00Z", "241026,2357"},
          {"2024-10-27T00:57:00Z", "241027,0057"},
          {"2024-10-27T01:57:00Z", "241027,0157"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Checked up front, since the C library may take an unknown zone for UTC without an error,
        // and the names would then be wrong for no visible reason.
        ASSERT_TRUE(std::filesystem::exists("/usr/share/zoneinfo/" + c.zone))
            << "the time zone data (tzdata) is needed";
        // Must be in place before Run, whose clock reads local time, and stays until the end of
        // this row.
        const ZoneForTest zone(c.zone);
        const std::vector<Stretch> got =
            Run(c.startMinute, c.useUtc, UtcMs(c.from), UtcMs(c.to), c.stepMs);
        std::string gotText;
        for (const Stretch& stretch : got) {
            gotText += "\n  " + UtcMsText(stretch.fromMs) + " " + stretch.name;
        }
        EXPECT_EQ(got.size(), c.stretches.size()) << gotText;
        // EXPECT_EQ does not stop the test, so this keeps the loop below from indexing past the
        // shorter list, while later rows still run.
        if (got.size() != c.stretches.size()) {
            continue;
        }
        for (size_t i = 0; i < got.size(); ++i) {
            SCOPED_TRACE(gotText);
            EXPECT_EQ(got[i].name, c.stretches[i].second) << i;
            // Begun by the first tick at or after the moment.
            const int64_t moment = UtcMs(c.stretches[i].first);
            EXPECT_GE(got[i].fromMs, moment) << i;
            // With 13 s steps from 05:30:00.250, the first tick after 06:00:00 is at 06:00:07.250,
            // which is within 13 s, and the name must still say 0100.
            EXPECT_LT(got[i].fromMs, moment + c.stepMs) << i;
        }
    }
}

// Not summer time but a clock set back past the names' moment: the names go
// back with it, as they always did, and come forward again at the moment.
TEST_F(SummerTimeRotation, ClockSetBackPastTheMomentRenamesToTheEarlierHour) {
    const ZoneForTest zone("Europe/Berlin");
    // Log Start Minute is not given here, so the :57 in the expected names rests on its default.
    WriteTestSettings(dir / "irigmon.ini",
                      {{ESetting::UseUTC, "0"},
                       {ESetting::DataDirectory, (dir / "logs").string() + "/"},
                       {ESetting::GoOnlineAtStartup, "0"}});
    int64_t nowMs = UtcMs("2024-07-01T12:57:00Z"); // 14:57 CEST
    TFakeSerialPort port;
    TMonitorSession session(port, {}, TSettingsStore(dir / "irigmon.ini"),
                            [&nowMs](bool utc) { return LogTimeAt(nowMs, utc); });
    session.ApplySettings();
    // The order matters, as one session lives through all the rows. 12:50Z is 14:50 local, before
    // 14:57, so the name falls back to 1357. It holds at 14:56:59 and changes at 14:57:00 exactly.
    const struct {
        std::string at;
        std::string name;
    } ticks[] = {
        {"2024-07-01T13:10:00Z", "240701,1457"},
        {"2024-07-01T12:50:00Z", "240701,1357"},
        {"2024-07-01T12:56:59Z", "240701,1357"},
        {"2024-07-01T12:57:00Z", "240701,1457"},
    };
    for (const auto& tick : ticks) {
        // The clock jumps first, then a single tick has to bring the name into line, backwards as
        // well as forwards.
        nowMs = UtcMs(tick.at);
        session.Tick();
        EXPECT_EQ(NameTime(session.CsvLogFileName()), tick.name) << tick.at;
    }
}

} // namespace
