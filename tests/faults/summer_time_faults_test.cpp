// The autumn change of summer time on a monitor logging in local time: the
// real window on the simulator's line, its log clock reading Berlin and run
// ten minutes a second through the night of the change. Each log must hold
// one stretch of the frames, in order, as rotating at each hour's :30:00
// gives. Minute 30, not the default 57: at ten minutes a tick, every tick of
// the half hours before and after the change sees them, so a log sent back
// to the earlier hour's name would get a second stretch every time.

#include "running_monitor.h"
#include "support/zone_for_test.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <sstream>

namespace {

using SummerTimeFault = RunningMonitor;

TEST_F(SummerTimeFault, AutumnChangeKeepsEachLocalLogOneStretch) {
    ASSERT_TRUE(std::filesystem::exists("/usr/share/zoneinfo/Europe/Berlin"))
        << "the time zone data (tzdata) is needed";
    const ZoneForTest zone("Europe/Berlin");
    // From 2024-10-26T23:50Z (01:50 summer time) at its first reading, when
    // the names are made, past the change at 01:00Z (03:00 summer time
    // becomes 02:00), until the frames are all in.
    constexpr int64_t fromMs = 1729986600'000;
    constexpr int64_t speed = 600;
    const auto started = std::make_shared<std::optional<std::chrono::steady_clock::time_point>>();
    clock = [started](bool utc) {
        const auto now = std::chrono::steady_clock::now();
        if (!*started) {
            *started = now;
        }
        const auto real = std::chrono::duration_cast<std::chrono::milliseconds>(now - **started);
        return LogTimeAt(fromMs + speed * real.count(), utc);
    };
    constexpr int frames = 20;
    WriteSettings({{ESetting::UseUTC, "0"}, {ESetting::LogStartMinute, "30"}});
    // Paced, a frame a second, so that every stretch of the clock gets some.
    simulator = std::make_unique<SimulatorOnPty>(
        link, std::vector<std::string>{"--frames", std::to_string(frames), "--start",
                                       UtcText(FirstFrameUtc)});
    StartWindow();

    // The records of the logs in name order, which is time order here.
    const auto records = [&] {
        std::vector<std::string> all;
        for (const auto& log : LogsIn(logs, ".csv")) {
            std::istringstream lines(ReadFile(log));
            std::string line;
            std::getline(lines, line); // the header
            while (std::getline(lines, line)) {
                all.push_back(line.substr(0, line.size() - 1)); // without its CR
            }
        }
        return all;
    };
    // The simulator ends once the window has read the last frame.
    const std::string last = ExpectedCsvRecord(FirstFrameUtc + frames - 1);
    ASSERT_TRUE(WaitUntil(
        [&] {
            const std::vector<std::string> all = records();
            return SimulatorDone() && std::find(all.begin(), all.end(), last) != all.end();
        },
        60000))
        << records().size() << " records";

    std::string names;
    for (const auto& log : LogsIn(logs, ".csv")) {
        names += " " + log.filename().string().substr(0, 11);
    }
    // Every frame from the first the window read (a frame sent before it
    // opened the port is gone) once and in turn: a log given a second
    // stretch breaks the run.
    const std::vector<std::string> got = records();
    ASSERT_FALSE(got.empty());
    int first = 0;
    while (first < frames && ExpectedCsvRecord(FirstFrameUtc + first) != got.front()) {
        ++first;
    }
    ASSERT_EQ(got.size(), size_t(frames - first)) << names;
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i], ExpectedCsvRecord(FirstFrameUtc + first + int(i))) << i << " in" << names;
    }
    EXPECT_EQ(names.substr(0, 12), " 241027,0150");
    // 02:30 summer time, and 02:30 again an hour later: one log.
    EXPECT_NE(names.find(" 241027,0230"), std::string::npos) << "the change was crossed:" << names;
    EXPECT_TRUE(answerer.texts.isEmpty());
}

} // namespace
