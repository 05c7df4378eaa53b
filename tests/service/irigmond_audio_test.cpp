// irigmond with Input=Audio, through ALSA itself: the simulator's AM signal
// served by ALSA's file device, read by the real capture code. Each frame it
// keyed whole comes out as one raw line with exactly its text, a CSV record
// and a health record with the on-time mark's PC - IRIG in microseconds.

#include "common/text.h"
#include "decode/frame_output.h"
#include "health/health_record.h"
#include "irigmond_fixture.h"
#include "support/am_sim.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <csignal>
#include <set>

namespace {

std::vector<std::string> Lines(const std::filesystem::path& path) {
    return CrLfLines(ReadFile(path));
}

class IrigmondAudioTest : public IrigmondTest {};

TEST_F(IrigmondAudioTest, ReadsTheSignalIntoTheThreeLogs) {
    // The capture asks the card for 48 kHz; the file device gives the bytes as they are.
    const TAmSim sim{.Frames = 6, .SampleRate = 48000, .Ppm = 80.0};
    const ChildResult made = RunToEnd(sim.Command(dir / "signal.wav"));
    ASSERT_EQ(made.exitCode, 0) << made.err;
    WriteRaw(dir / "signal.wav", dir / "signal.raw", sim.SampleRate * 2);
    const TAlsaFileDevice device(dir.path(), dir / "signal.raw", dir / "played.raw");
    WriteSettings({{ESetting::Input, "Audio"},
                   {ESetting::AudioDevice, TAlsaFileDevice::Name},
                   {ESetting::AudioChannel, "1"},
                   {ESetting::LogHealthData, "1"}});

    // The lead's second is no frame to read: no marker comes before its own.
    std::set<std::string> sent;
    for (const auto& [index, text] : sim.SentTexts()) {
        if (index >= 0 && index < sim.Frames) {
            sent.insert(text);
        }
    }
    ASSERT_GE(sent.size(), 6u);

    auto irigmond = Start();
    ASSERT_TRUE(irigmond->WaitForErr(std::string("sound card ") + TAlsaFileDevice::Name +
                                     " channel 1 (AM signal)"))
        << irigmond->Err();
    ASSERT_TRUE(
        irigmond->WaitForErr(std::string("sound card ") + TAlsaFileDevice::Name + " opened"))
        << irigmond->Err();
    // The file device serves its samples at once; once they are read, every
    // frame is in the raw log.
    const auto rawLines = [&] {
        const auto logs = LogsEndingIn(".txt");
        return logs.empty() ? std::vector<std::string>{} : Lines(logs.front());
    };
    ASSERT_TRUE(WaitUntil(
        [&] {
            const std::vector<std::string> lines = rawLines();
            return std::ranges::all_of(sent, [&](const std::string& text) {
                return std::ranges::count(lines, text) == 1;
            });
        },
        std::chrono::seconds(60)))
        << irigmond->Err();
    irigmond->Signal(SIGTERM);
    ASSERT_EQ(irigmond->Wait(), 0) << irigmond->Err();

    // Every frame keyed is decoded as it was keyed.
    const std::vector<std::string> raw = rawLines();
    std::vector<std::string> expectedCsv;
    for (const std::string& line : raw) {
        if (sent.contains(line)) {
            expectedCsv.push_back(ToLatin1(FormatCsvRecord(DecodeFrame(FromLatin1(line)))));
        }
    }
    const std::vector<std::string> records = CsvRecords();
    for (const std::string& record : expectedCsv) {
        EXPECT_EQ(std::ranges::count(records, record), 1) << record;
    }

    const auto healthLogs = LogsEndingIn(".health.csv");
    ASSERT_EQ(healthLogs.size(), 1u);
    const std::vector<std::string> health = Lines(healthLogs.front());
    ASSERT_FALSE(health.empty());
    EXPECT_EQ(health.front(), ToLatin1(HealthLogHeader(true)));
    size_t withFigure = 0;
    for (size_t i = 1; i < health.size(); ++i) {
        const std::string& record = health[i];
        EXPECT_EQ(std::ranges::count(record, ','), 11) << record;
        EXPECT_EQ(record.find(",first,") != std::string::npos, i == 1) << record;
        withFigure += record.back() != ',';
    }
    EXPECT_GE(withFigure, sent.size()) << "every whole frame has its mark's PC - IRIG";

    // Offline, the same logs give the same verdict: irigcheck makes the CSV
    // again byte for byte and counts what the live checks counted.
    const auto rawLogs = LogsEndingIn(".txt");
    std::vector<std::string> check = {IRIGCHECK_PATH, "--json", "--csv",
                                      (dir / "again.csv").string()};
    for (const auto& log : rawLogs) {
        check.push_back(log.string());
    }
    const ChildResult checked = RunToEnd(check);
    ASSERT_LE(checked.exitCode, 1) << checked.err;
    EXPECT_EQ(ReadFile(dir / "again.csv"), ReadFile(LogsEndingIn(".csv").front()));
    const QJsonObject summary =
        QJsonDocument::fromJson(QByteArray::fromStdString(checked.out)).object();
    EXPECT_EQ(summary["frames"].toInt(), static_cast<int>(health.size() - 1));
    EXPECT_EQ(summary["missingFrames"].toInt(), 0);
    const auto failed = [&](const char* name) {
        return std::ranges::count_if(health, [&](const std::string& record) {
            return Field(record, 5).find(name) != std::string::npos;
        });
    };
    for (const char* name : {"shape", "parity", "bcd", "sbs", "jump"}) {
        EXPECT_EQ(summary["checks"][name]["failed"].toInt(), failed(name)) << name;
    }
}

} // namespace
