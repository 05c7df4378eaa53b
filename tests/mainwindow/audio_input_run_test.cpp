// The window program reading the time code off the AM signal, as a user runs
// it: the real irigmon, a child process beside its own settings file, on the
// offscreen platform, with Input=Audio on ALSA's file device, which serves
// irigsim's samples as fast as they are read. Its three logs must hold the
// frames irigsim keyed, each as one line of its kind.

#include "decode/decoded_frame.h"
#include "decode/frame_output.h"
#include "health/health_record.h"
#include "support/am_sim.h"
#include "support/child_process.h"
#include "support/qt_wait.h"
#include "support/temp_dir.h"
#include "support/test_files.h"
#include "support/test_settings.h"

#include <algorithm>
#include <csignal>
#include <gtest/gtest.h>
#include <sstream>

namespace {

namespace fs = std::filesystem;

// The decoded logs' records so far; a line being written is not yet one.
int64_t RecordsLogged(const fs::path& folder) {
    int64_t records = 0;
    for (const fs::path& log : LogsIn(folder, ".csv")) {
        records += std::max<int64_t>(1, std::ranges::count(ReadFile(log), '\n')) - 1;
    }
    return records;
}

// The lines of every log of a kind, in time order (an hour's end may fall
// within the run), each log's header left out.
std::vector<std::string> LogLines(const fs::path& folder, const std::string& suffix,
                                  const std::string& header) {
    std::vector<fs::path> logs;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name.ends_with(suffix) && (suffix != ".csv" || !name.ends_with(".health.csv"))) {
            logs.push_back(entry.path());
        }
    }
    std::ranges::sort(logs);
    std::vector<std::string> lines;
    for (const fs::path& log : logs) {
        const std::string text = ReadFile(log);
        EXPECT_TRUE(text.empty() || text.ends_with("\r\n"))
            << "a line without its CR LF in " << log;
        std::vector<std::string> own = CrLfLines(text);
        if (!header.empty()) {
            EXPECT_TRUE(!own.empty() && own.front() == header) << log;
            own.erase(own.begin(), own.begin() + std::min<ptrdiff_t>(1, std::ssize(own)));
        }
        lines.insert(lines.end(), own.begin(), own.end());
    }
    return lines;
}

std::vector<std::string> Columns(const std::string& line) {
    std::vector<std::string> columns;
    std::stringstream stream(line);
    for (std::string column; std::getline(stream, column, ',');) {
        columns.push_back(column);
    }
    if (line.ends_with(',')) {
        columns.emplace_back();
    }
    return columns;
}

std::string Narrow(const std::u16string& text) {
    return {text.begin(), text.end()};
}

TEST(AudioInputRun, TheWindowProgramLogsTheFramesKeyed) {
    TempDir dir;
    TAmSim sim{.Frames = 5, .Ppm = 25.0};
    sim.Options = {"--snr", "40", "--seed", "11"};
    const ChildResult made = RunToEnd(sim.Command(dir / "signal.wav"));
    ASSERT_EQ(made.exitCode, 0) << made.err;
    WriteRaw(dir / "signal.wav", dir / "signal.raw", sim.SampleRate * 3 / 2);
    // Named by the environment the program inherits.
    const TAlsaFileDevice device(dir.path(), dir / "signal.raw", dir / "captured.raw");

    const fs::path logs = dir / "logs";
    fs::create_directory(logs);
    fs::copy_file(IRIGMON_PATH, dir / "irigmon");
    WriteTestSettings(dir / "irigmon.ini", {{ESetting::DataDirectory, logs.string() + "/"},
                                            {ESetting::GoOnlineAtStartup, "1"},
                                            {ESetting::RememberWindowPosition, "0"},
                                            {ESetting::LogRawData, "1"},
                                            {ESetting::LogDecodedData, "1"},
                                            {ESetting::LogHealthData, "1"},
                                            {ESetting::Input, "Audio"},
                                            {ESetting::AudioDevice, TAlsaFileDevice::Name},
                                            {ESetting::AudioChannel, "1"}});
    // The test's main has put QT_QPA_PLATFORM=offscreen into the environment.
    ChildProcess monitor({(dir / "irigmon").string()}, ChildStderr::Inherit);
    ASSERT_TRUE(WaitUntil([&] { return RecordsLogged(logs) >= sim.Frames; }, 60000))
        << "records logged: " << RecordsLogged(logs);
    // Closed as File > Exit closes it: what the card still held is logged.
    monitor.Signal(SIGTERM);
    ASSERT_EQ(monitor.Wait(), 0);

    const std::map<int, std::string> sent = sim.SentTexts();
    std::vector<std::string> keyed;
    std::vector<std::string> expectedCsv;
    for (int i = 0; i < sim.Frames; ++i) {
        keyed.push_back(sent.at(i));
        const std::u16string text(sent.at(i).begin(), sent.at(i).end());
        expectedCsv.push_back(Narrow(FormatCsvRecord(DecodeFrame(text))));
    }

    // One raw line a frame, each frame's text as keyed; at most a frame the
    // stop cut after them, never a whole one.
    const std::vector<std::string> raw = LogLines(logs, ".txt", "");
    ASSERT_GE(raw.size(), keyed.size());
    EXPECT_EQ(std::vector(raw.begin(), raw.begin() + std::ssize(keyed)), keyed);
    ASSERT_LE(raw.size(), keyed.size() + 1);
    if (raw.size() > keyed.size()) {
        const std::string& cut = raw.back();
        EXPECT_TRUE(cut.size() < 99 || cut.find('?') != std::string::npos) << cut;
    }

    // The frame the signal ends inside: cut by the stop, it has no record;
    // cut by the carrier going, it is a damaged frame with its record, which
    // fails the shape check.
    const std::vector<std::string> csv = LogLines(logs, ".csv", Narrow(std::u16string(CsvHeader)));
    ASSERT_GE(csv.size(), expectedCsv.size());
    ASSERT_LE(csv.size(), expectedCsv.size() + (raw.size() - keyed.size()));
    EXPECT_EQ(std::vector(csv.begin(), csv.begin() + std::ssize(expectedCsv)), expectedCsv);

    // The health log of on-time marks: twelve columns, the last PC-IRIG in
    // microseconds; every frame keyed passed its checks and, but for the
    // run's first, its mark is trusted.
    const std::string healthHeader = Narrow(std::u16string(HealthLogHeader(true)));
    ASSERT_EQ(Columns(healthHeader).size(), 12u);
    std::vector<std::string> health = LogLines(logs, ".health.csv", healthHeader);
    ASSERT_EQ(health.size(), csv.size());
    if (health.size() > keyed.size()) {
        const std::vector<std::string> columns = Columns(health.back());
        ASSERT_EQ(columns.size(), 12u);
        EXPECT_EQ(columns[5], "shape") << health.back();
        health.pop_back();
    }
    for (const std::string& line : health) {
        SCOPED_TRACE(line);
        const std::vector<std::string> columns = Columns(line);
        ASSERT_EQ(columns.size(), 12u);
        EXPECT_EQ(columns[5], "") << "failed checks";
        // The first frame of the run says so, as after a serial opening.
        EXPECT_EQ(columns[7], &line == &health.front() ? "first" : "") << "arrival";
        ASSERT_FALSE(columns[2].empty());
        ASSERT_FALSE(columns[11].empty());
        EXPECT_NEAR(std::stod(columns[11]), std::stod(columns[2]) * 1000.0, 1.0);
    }
}

} // namespace
