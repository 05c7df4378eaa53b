// A day of the simulated device, 86,400 frames with the timing of a streaming
// decoder behind a USB adapter, through the live program's core and then
// through irigcheck: a clean day must give no finding at all, and a day with
// known faults exactly the findings those faults call for, live and offline
// alike. A monitor that cries wolf gets switched off; one that misses a
// fault is worse.

#include "irigcheck/run_irigcheck.h"
#include "simulated_day.h"
#include "support/test_files.h"
#include "tools/irigsim/utc_time.h"

#include <cstdio>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <set>

namespace {

int64_t Utc(const char* timestamp) {
    const std::optional<int64_t> seconds = ParseUtcTimestamp(timestamp);
    if (!seconds) {
        throw std::invalid_argument(timestamp);
    }
    return *seconds;
}

// From 05:30 UTC on the last day of 2016 to 05:30 on the first of 2017. The
// device carries Eastern time (UTC = carried time + 5 h, 4 h during daylight
// saving time), so the day holds the leap second at the end of the UTC day
// (18:59:60 carried) and, five hours later, the year end of the carried time
// (day 366 of 16 to day 1 of 17) at 05:00 UTC; on the fault day, which ends
// in daylight saving time, at 19:59:60 and 04:00 UTC.
const int64_t kDayStart = Utc("2016-12-31T05:30:00Z");

// A change of daylight saving time at any instant of the day (on a minute's
// end, where its rules put it), announced in the minute before.
TDstChange Dst(const char* at, bool announced = true) {
    return {Utc(at), announced};
}

TDayPlan CleanDay() {
    TDayPlan plan;
    plan.startSeconds = kDayStart;
    plan.control.OffsetHours = 5;
    plan.device.InsertLeapSecond = true;
    plan.device.LocalTime = {true, {Dst("2016-12-31T08:43:00Z"), Dst("2016-12-31T16:41:00Z")}};
    // Packets as the decoder forwards them, collected by a USB adapter's 16 ms
    // latency timer, a few ms of jitter, and two stalls of the PC.
    plan.timing = {
        .Pacing = EFramePacing::Stream,
        .JitterMs = 3,
        .Seed = 20161231,
        .ChunkMs = 16,
        .Stalls = {
            {Utc("2016-12-31T06:10:20Z") * NanosPerSecond + 500'000'000, 3 * NanosPerSecond},
            {Utc("2016-12-31T11:33:07Z") * NanosPerSecond + 300'000'000, 8 * NanosPerSecond}}};
    return plan;
}

// One fault, injected into the frame due at `at` (and the frames after it
// where it says so), alone in its hourly log, with every finding a correct
// monitor gives for it and nothing else.
struct TFault {
    std::string name;
    const char* at;
    std::function<void(TDeviceFaults&, int64_t frame)> inject;
    TFindings expected;
};

std::vector<TFault> FaultsOfTheDay() {
    // Time bits flipped by the value 1 of a digit keep it a decimal digit:
    // the frame is well formed, but its time of day is not the one its
    // straight binary seconds carry.
    const auto flip = [](std::vector<int> bits, bool parityFits) {
        return [bits, parityFits](TDeviceFaults& d, int64_t n) {
            d.TimeBitFlips.push_back({n, bits, parityFits});
        };
    };
    const auto jump = [](int64_t seconds) {
        return [seconds](TDeviceFaults& d, int64_t n) {
            d.Jumps.push_back({seconds, n});
        };
    };
    return {
        {"1 frame dropped",
         "2016-12-31T07:27:13Z",
         [](TDeviceFaults& d, int64_t n) { d.DropFrames.push_back(n); },
         {{"missing 1", 1}}},
        {"3 frames dropped in a row",
         "2016-12-31T08:27:31Z",
         [](TDeviceFaults& d, int64_t n) {
             d.DropFrames.insert(d.DropFrames.end(), {n, n + 1, n + 2});
         },
         {{"missing 3", 1}}},
        // The frame after it carries its own time again: it follows on from
        // the frames before the repeated one.
        {"a frame repeats the one before",
         "2016-12-31T09:27:44Z",
         [](TDeviceFaults& d, int64_t n) { d.RepeatFrames.push_back(n); },
         {{"jump -1", 1}}},
        {"clock steps 5 s forward", "2016-12-31T10:27:05Z", jump(5), {{"jump +5", 1}}},
        {"clock steps 3 s back", "2016-12-31T11:27:50Z", jump(-3), {{"jump -3", 1}}},
        {"clock steps 2 s back (on time again)",
         "2016-12-31T12:27:21Z",
         jump(-2),
         {{"jump -2", 1}}},
        {"clock steps an hour forward", "2016-12-31T13:27:02Z", jump(3600), {{"jump +3600", 1}}},
        {"clock steps an hour back", "2016-12-31T14:27:39Z", jump(-3600), {{"jump -3600", 1}}},
        // The time cannot be trusted, so the frame is no reference: the next
        // one follows on from the frame before it.
        {"seconds bit 1 flipped, parity fits",
         "2016-12-31T15:27:17Z",
         flip({1}, true),
         {{"sbs", 1}}},
        {"minutes bit 10 flipped, parity fits",
         "2016-12-31T16:27:08Z",
         flip({10}, true),
         {{"sbs", 1}}},
        {"hours bit 20 flipped, parity fits",
         "2016-12-31T17:27:55Z",
         flip({20}, true),
         {{"sbs", 1}}},
        {"seconds bit 6 flipped, parity wrong",
         "2016-12-31T18:27:26Z",
         flip({6}, false),
         {{"parity", 1}, {"sbs", 1}}},
        {"parity bit inverted",
         "2016-12-31T19:27:40Z",
         [](TDeviceFaults& d, int64_t n) { d.BadParityFrames.push_back(n); },
         {{"parity", 1}}},
        // Seconds 7B is no number; read as 81 it is not the time of day the
        // intact straight binary seconds carry, and nothing in the frame says
        // which of the two is wrong.
        {"bad BCD in the seconds",
         "2016-12-31T20:27:12Z",
         [](TDeviceFaults& d, int64_t n) { d.BadBcdFrames.push_back(n); },
         {{"bcd", 1}, {"sbs", 1}}},
        {"DST starts unannounced",
         "2016-12-31T21:27:00Z",
         [](TDeviceFaults& d, int64_t n) {
             d.LocalTime.Changes.push_back({kDayStart + n, false});
         },
         {{"announcement", 1}}},
        {"time quality (TFOM) 0 to 4",
         "2016-12-31T22:27:30Z",
         [](TDeviceFaults& d, int64_t n) {
             d.QualityTimeline.push_back({n, 4});
         },
         {{"tfom 0>4", 1}}},
    };
}

// The same stretch read live and offline, against what it should show.
struct TRow {
    std::string fault;
    std::string injected;
    TFindings expected;
    TFindings live;
    TFindings offline;
};

void PrintTable(const char* title, const std::vector<TRow>& rows) {
    std::printf("\n%s\n%-40s %-22s %-16s %-16s %-16s\n", title, "fault", "injected", "expected",
                "reported live", "reported offline");
    for (const TRow& row : rows) {
        std::printf("%-40s %-22s %-16s %-16s %-16s\n", row.fault.c_str(), row.injected.c_str(),
                    FindingsText(row.expected).c_str(), FindingsText(row.live).c_str(),
                    FindingsText(row.offline).c_str());
    }
}

void PrintCounters(const TSimulatedDay& day) {
    const THealthCounters& c = day.Counters();
    std::printf("frames %llu, good %llu, cut %llu, missing %llu, failed:",
                static_cast<unsigned long long>(c.Frames),
                static_cast<unsigned long long>(c.GoodFrames),
                static_cast<unsigned long long>(c.CutFrames),
                static_cast<unsigned long long>(c.MissingFrames));
    for (size_t i = 0; i < HealthCheckCount; ++i) {
        std::printf(" %s %llu", std::string(HealthCheckName(static_cast<EHealthCheck>(i))).c_str(),
                    static_cast<unsigned long long>(c.FailedChecks[i]));
    }
    const TOffsetSummary offsets = day.OffsetStatistics();
    std::printf("\nPC - IRIG: %llu figures, last 60: mean %.1f ms, jitter %.1f ms\n",
                static_cast<unsigned long long>(day.PcMinusIrigFigures()), offsets.MeanMs,
                offsets.JitterMs);
}

std::map<std::string, std::string> FolderContent(const std::filesystem::path& dir) {
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        files[entry.path().filename().string()] = ReadFile(entry.path());
    }
    return files;
}

std::map<std::string, std::string> FilesContent(const std::vector<std::filesystem::path>& paths) {
    std::map<std::string, std::string> files;
    for (const auto& path : paths) {
        files[path.filename().string()] = ReadFile(path);
    }
    return files;
}

// Logs whose first line is not the first packet of a frame: the log before
// ended inside that frame.
size_t LogsBegunInAFrame(const std::vector<std::filesystem::path>& rawLogs) {
    size_t begunInAFrame = 0;
    for (size_t i = 1; i < rawLogs.size(); ++i) {
        const std::string before = ReadFile(rawLogs[i - 1]);
        begunInAFrame += before.ends_with("\r\nM\r\n") ? 0 : 1;
    }
    return begunInAFrame;
}

TEST(FaultDay, EveryFaultFoundOnceAndNothingElseLiveAndOffline) {
    const struct {
        const char* day;
        std::vector<TFault> faults;
    } days[] = {{"clean day", {}}, {"fault day", FaultsOfTheDay()}};
    for (const auto& d : days) {
        SCOPED_TRACE(d.day);
        TDayPlan plan = CleanDay();
        for (const TFault& fault : d.faults) {
            fault.inject(plan.device, Utc(fault.at) - kDayStart);
        }
        TSimulatedDay day(plan);
        day.Run();
        const std::vector<std::filesystem::path> rawLogs = day.RawLogs();
        const TOfflineDay offline = ReplayDay(rawLogs);
        ASSERT_EQ(day.Live().byLog.size(), rawLogs.size());
        ASSERT_EQ(offline.findings.byLog.size(), rawLogs.size());

        // The day is the one it is meant to be: the leap second, both changes
        // of daylight saving time (and the unannounced one), the year end of
        // the carried time, the stalls, and rotations inside a frame.
        const TDaySights& sights = day.Sights();
        const size_t logsBegunInAFrame = LogsBegunInAFrame(rawLogs);
        std::printf("\n%s: %llu leap second, %llu DST changes, years", d.day,
                    static_cast<unsigned long long>(sights.leapSeconds),
                    static_cast<unsigned long long>(sights.dstChanges));
        for (const int year : sights.carriedYears) {
            std::printf(" %02d", year);
        }
        std::printf(", %llu shared and %llu late arrivals, %zu logs begun inside a frame\n",
                    static_cast<unsigned long long>(sights.sharedArrivals),
                    static_cast<unsigned long long>(sights.lateArrivals), logsBegunInAFrame);
        EXPECT_EQ(sights.leapSeconds, 1u);
        EXPECT_EQ(sights.dstChanges, plan.device.LocalTime.Changes.size());
        EXPECT_EQ(sights.carriedYears, (std::set<int>{16, 17}));
        EXPECT_GT(sights.sharedArrivals, 0u);
        EXPECT_GT(logsBegunInAFrame, 0u);

        // A row for each fault, from the log it went into; one for all other logs.
        std::vector<TRow> rows;
        std::vector<bool> faulty(rawLogs.size(), false);
        TFindings expectedTotal;
        for (const TFault& fault : d.faults) {
            const size_t log = day.LogOfFrame(Utc(fault.at));
            ASSERT_LT(log, rawLogs.size()) << fault.name;
            ASSERT_FALSE(faulty[log]) << fault.name << ": two faults in one log";
            faulty[log] = true;
            rows.push_back({fault.name, std::string(fault.at).substr(11, 8) + " UTC",
                            fault.expected, day.Live().byLog[log], offline.findings.byLog[log]});
            for (const auto& [finding, count] : fault.expected) {
                expectedTotal[finding] += count;
            }
        }
        TRow rest{"(the other " + std::to_string(std::count(faulty.begin(), faulty.end(), false)) +
                      " hourly logs)",
                  "nothing",
                  {},
                  {},
                  {}};
        for (size_t log = 0; log < rawLogs.size(); ++log) {
            if (!faulty[log]) {
                for (const auto& [finding, count] : day.Live().byLog[log]) {
                    rest.live[finding] += count;
                }
                for (const auto& [finding, count] : offline.findings.byLog[log]) {
                    rest.offline[finding] += count;
                }
            }
        }
        rows.push_back(rest);

        PrintTable(d.day, rows);
        PrintCounters(day);
        std::printf("%zu hourly logs, %llu reads; live %.1f s, offline replay %.1f s\n",
                    rawLogs.size(), static_cast<unsigned long long>(day.Reads()), day.PlaySeconds(),
                    offline.replaySeconds);
        for (const TRow& row : rows) {
            EXPECT_EQ(FindingsText(row.live), FindingsText(row.expected)) << row.fault << " live";
            EXPECT_EQ(FindingsText(row.offline), FindingsText(row.expected))
                << row.fault << " offline";
        }

        // The counters say the same as the verdicts.
        const THealthCounters& counters = day.Counters();
        uint64_t dropped = 0;
        for (const auto& [finding, count] : expectedTotal) {
            if (finding.starts_with("missing ")) {
                dropped += static_cast<uint64_t>(count * std::stoi(finding.substr(8)));
            }
        }
        EXPECT_EQ(counters.Frames, static_cast<uint64_t>(plan.frames) - dropped);
        EXPECT_EQ(offline.frames, counters.Frames);
        EXPECT_EQ(counters.MissingFrames, dropped);
        uint64_t jumps = 0;
        for (const auto& [finding, count] : expectedTotal) {
            jumps += finding.starts_with("jump ") ? static_cast<uint64_t>(count) : 0;
        }
        EXPECT_EQ(counters.Jumps(), jumps);
        for (size_t i = 0; i < HealthCheckCount; ++i) {
            const auto check = static_cast<EHealthCheck>(i);
            if (check != EHealthCheck::Jump) {
                const auto expected = expectedTotal.find(std::string(HealthCheckName(check)));
                EXPECT_EQ(counters.Failed(check), expected == expectedTotal.end()
                                                      ? 0u
                                                      : static_cast<uint64_t>(expected->second))
                    << HealthCheckName(check);
            }
        }
        // Only the frame on the line when the port opened is cut, as a note.
        EXPECT_TRUE(day.FirstFrameCut());
        EXPECT_EQ(day.CutFrames(), 1u);
        EXPECT_EQ(counters.CutFrames, 1u);
        EXPECT_GT(day.PcMinusIrigFigures(), counters.Frames * 9 / 10);
        EXPECT_EQ(day.OffsetStatistics().Frames, TOffsetWindow::Capacity);

        // Every hour's CSV again from its raw log, byte for byte, also where
        // the rotation fell inside a frame.
        const auto again = day.Dir() / "again";
        std::filesystem::create_directory(again);
        std::vector<std::string> args = {"--csv-each", again.string()};
        for (const std::string& log : Names(rawLogs)) {
            args.push_back(log);
        }
        const ChildResult run = RunIrigcheck(args);
        EXPECT_EQ(run.exitCode, d.faults.empty() ? 0 : 1) << run.err;
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(FolderContent(again), FilesContent(day.CsvLogs()));
    }
}

} // namespace
