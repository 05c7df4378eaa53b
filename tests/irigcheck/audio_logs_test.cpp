// irigcheck on the logs of an audio input: a frame a line in the raw log, the
// health log with the on-time marks' PC - IRIG in microseconds. The logs are
// written here as the live program writes them, with its own formatting and
// health monitor; irigcheck's summary finds what that monitor found, and its
// CSV is the live one. A raw log that shows both inputs, or disagrees with
// its health log, is refused.

#include "common/text.h"
#include "decode/frame_output.h"
#include "health/health_monitor.h"
#include "health/health_record.h"
#include "live_recording.h"
#include "run_irigcheck.h"
#include "support/temp_dir.h"
#include "support/test_files.h"
#include "tools/irigcheck/raw_log.h"
#include "tools/irigcheck/raw_log_input.h"
#include "tools/irigsim/irig_encoder.h"
#include "tools/irigsim/utc_time.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <gtest/gtest.h>
#include <map>
#include <random>

namespace {

namespace fs = std::filesystem;

// 2025-01-01T00:59:55Z
constexpr int64_t T0 = 1735693195;
// CLOCK_BOOTTIME at T0, a little off the millisecond.
constexpr int64_t UptimeAtT0Ns = 4'321'987'654'321;

std::string FrameAt(int64_t utcSeconds) {
    return EncodeFrame(UtcTimeFromSeconds(utcSeconds), {});
}

// The live program with Input=Audio: every frame the demodulator read goes to
// the raw log; each but one cut by the capture stopping is decoded into the
// CSV log and checked, at its on-time mark, into the health log. A log gets
// its header with its first line.
class TLiveAudioLogs {
public:
    explicit TLiveAudioLogs(fs::path base) : base_(std::move(base)) {}

    // The next hour's logs.
    void Rotate(fs::path base) { base_ = std::move(base); }

    // A frame whose on-time mark lay `offsetNs` after its second `second` on
    // the PC's clock (the audio latency correction taken off).
    void Frame(const std::string& text, int64_t second, int64_t offsetNs, bool cutByStop = false) {
        const std::u16string frameText(text.begin(), text.end());
        Append(".txt", {}, frameText);
        if (cutByStop) {
            return;
        }
        const TDecodedFrame fields = DecodeFrame(frameText);
        Append(".csv", CsvHeader, FormatCsvRecord(fields));
        const int64_t onTimeNs = second * NanosPerSecond + offsetNs;
        const TArrivalTime arrival{.RealtimeNs = onTimeNs,
                                   .MonotonicNs = onTimeNs - T0 * NanosPerSecond + UptimeAtT0Ns,
                                   .SharedRead = false,
                                   .OnTimeMark = true};
        const THealthVerdict verdict =
            monitor_.Check(CheckFrameAlone(frameText, fields, monitor_.Settings()), arrival);
        verdicts_.push_back(verdict);
        Append(".health.csv", HealthLogHeader(true), FormatHealthRecord(verdict, true));
    }

    void Write() const {
        for (const auto& [path, bytes] : files_) {
            WriteFile(path, bytes);
        }
    }

    // The capture starts again: the next frame begins a new run.
    void Restart() { monitor_.Reset(); }

    const THealthMonitor& Monitor() const { return monitor_; }
    const std::vector<THealthVerdict>& Verdicts() const { return verdicts_; }

private:
    void Append(const std::string& extension, std::u16string_view header,
                std::u16string_view line) {
        std::string& bytes = files_[base_.string() + extension];
        if (bytes.empty() && !header.empty()) {
            bytes = ToLatin1(header) + "\r\n";
        }
        bytes += ToLatin1(line) + "\r\n";
    }

    fs::path base_;
    THealthMonitor monitor_;
    std::vector<THealthVerdict> verdicts_;
    std::map<std::string, std::string> files_;
};

class AudioLogs : public ::testing::Test {
protected:
    // Eleven seconds from 00:59:55 in two hourly logs: a frame read with an
    // unreadable element, one cut inside the signal, one missing, one that
    // jumps 5 s ahead, and at the end the frame the capture stopping cut.
    void SetUp() override {
        TLiveAudioLogs live(dir / "first");
        const auto frame = [&live](int i, int64_t offsetNs) {
            live.Frame(FrameAt(T0 + i), T0 + i, offsetNs);
        };
        frame(0, 12'300);
        frame(1, 15'100);
        std::string faulty = FrameAt(T0 + 2);
        faulty[22] = '?';
        live.Frame(faulty, T0 + 2, 13'900);
        live.Frame(FrameAt(T0 + 3).substr(0, 41), T0 + 3, 14'000);
        frame(4, 11'200);
        live.Rotate(dir / "second");
        // 00:00:00 is missing.
        frame(6, -2'500);
        live.Frame(FrameAt(T0 + 12), T0 + 7, 12'800);
        frame(8, 12'000);
        frame(9, 10'700);
        live.Frame(FrameAt(T0 + 10).substr(0, 30), T0 + 10, 11'000, true);
        live.Write();
        counts = live.Monitor().SinceStart();
        for (const THealthVerdict& verdict : live.Verdicts()) {
            if (verdict.OffsetCounted) {
                offsetsUs.push_back(static_cast<double>(*verdict.PcMinusIrigNs) / 1e3);
            }
        }
    }

    std::vector<std::string> Logs() const {
        return {(dir / "first.txt").string(), (dir / "second.txt").string()};
    }
    std::string Short(const std::string& out) const {
        return WithShortNames(out, {dir / "first.txt", dir / "second.txt"},
                              {"first.txt", "second.txt"});
    }

    TempDir dir;
    THealthCounters counts;
    std::vector<double> offsetsUs; // of the frames the live PC - IRIG figures rest on
};

TEST_F(AudioLogs, SummaryAndCsvAreTheLiveOnes) {
    fs::create_directory(dir / "each");
    const fs::path csv = dir / "again.csv";
    std::vector<std::string> args = {"--csv", csv.string(), "--csv-each", (dir / "each").string()};
    for (const std::string& log : Logs()) {
        args.push_back(log);
    }
    const ChildResult run = RunIrigcheck(args);
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(Short(run.out), R"(Raw logs: 2 files, 10 lines, a frame a line from an audio input
  first.txt: 5 lines (audio input)
  second.txt: 5 lines (audio input)
Frames: 9, 6 good
  1 frame of an audio input cut by the capture stopping, first (second.txt:5): no CSV record, not checked
Time span: 2025-01-01T00:59:55Z (frame 1) to 2025-01-01T01:00:04Z (frame 9)
Missing frames: 1 in 1 gap
  1 after frame 5 at 2025-01-01T00:59:59Z (first.txt:5), before frame 6 at 2025-01-01T01:00:01Z (second.txt:1)
Jumps: 1
  +5 s from frame 6 at 2025-01-01T01:00:01Z (second.txt:1) to frame 7 at 2025-01-01T01:00:07Z (second.txt:2)
Failed checks: 2
  shape: 2 frames, first frame 3 carrying 25,001,00:59:57 (first.txt:3), last frame 4 carrying 00,001,00:59:58 (first.txt:4)
  jump: 1 frame, first frame 7 at 2025-01-01T01:00:07Z (second.txt:2), last frame 7 at 2025-01-01T01:00:07Z (second.txt:2)
Arrival times: from the health logs of 2 of 2 raw logs
PC - IRIG: mean +0.009 ms, jitter 0.006 ms, -0.003 ms to +0.015 ms, over 5 frames with a trusted arrival
Result: findings
)");
    const std::string firstCsv = ReadFile(dir / "first.csv");
    const std::string secondCsv = ReadFile(dir / "second.csv");
    EXPECT_EQ(ReadFile(dir / "each" / "first.csv"), firstCsv);
    EXPECT_EQ(ReadFile(dir / "each" / "second.csv"), secondCsv);
    EXPECT_EQ(ReadFile(csv), firstCsv + secondCsv.substr(secondCsv.find("\r\n") + 2));

    // The counts and the PC - IRIG figures are the live monitor's, to the
    // tenth of a microsecond the health log keeps.
    args = Logs();
    args.insert(args.begin(), "--json");
    const ChildResult json = RunIrigcheck(args);
    const QJsonObject summary =
        QJsonDocument::fromJson(QByteArray::fromStdString(json.out)).object();
    EXPECT_EQ(summary["frames"].toInteger(), static_cast<qint64>(counts.Frames));
    EXPECT_EQ(summary["goodFrames"].toInteger(), static_cast<qint64>(counts.GoodFrames));
    EXPECT_EQ(summary["missingFrames"].toInteger(), static_cast<qint64>(counts.MissingFrames));
    for (size_t i = 0; i < HealthCheckCount; ++i) {
        const auto check = static_cast<EHealthCheck>(i);
        const QString name = QString::fromUtf8(HealthCheckName(check).data());
        EXPECT_EQ(summary["checks"][name]["failed"].toInteger(),
                  static_cast<qint64>(counts.Failed(check)))
            << name.toStdString();
    }
    // The first frame of a run is not counted, as after a serial opening.
    ASSERT_EQ(offsetsUs.size(), 5u);
    const QJsonObject offsets = summary["pcMinusIrig"].toObject();
    EXPECT_EQ(offsets["frames"].toInteger(), 5);
    EXPECT_DOUBLE_EQ(offsets["minMs"].toDouble() * 1e3,
                     *std::min_element(offsetsUs.begin(), offsetsUs.end()));
    EXPECT_DOUBLE_EQ(offsets["maxMs"].toDouble() * 1e3,
                     *std::max_element(offsetsUs.begin(), offsetsUs.end()));
    double sumUs = 0.0;
    for (const double us : offsetsUs) {
        sumUs += us;
    }
    EXPECT_NEAR(offsets["meanMs"].toDouble() * 1e3, sumUs / 5.0, 1e-6);
    EXPECT_EQ(summary["files"][1]["input"].toString(), "audio");
    EXPECT_EQ(summary["cutByStop"].toInteger(), 1);
    EXPECT_EQ(summary["firstCutByStop"]["line"].toInteger(), 5);
}

// Without the health logs the frames' own times stand in, as for a serial
// raw log: the same gap, but the jump ahead shows as missing frames and then
// a step back, and no PC - IRIG. The last line, shorter than a frame, is
// still the one the capture stopping cut.
TEST_F(AudioLogs, WithoutHealthLogsTheFramesOwnTimes) {
    fs::remove(dir / "first.health.csv");
    fs::remove(dir / "second.health.csv");
    const fs::path csv = dir / "again.csv";
    std::vector<std::string> args = Logs();
    args.insert(args.begin(), {"--csv", csv.string()});
    const ChildResult run = RunIrigcheck(args);
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_EQ(Short(run.out), R"(Raw logs: 2 files, 10 lines, a frame a line from an audio input
  first.txt: 5 lines (audio input)
  second.txt: 5 lines (audio input)
Frames: 9, 6 good
  1 frame of an audio input cut by the capture stopping, first (second.txt:5): no CSV record, not checked
Time span: 2025-01-01T00:59:55Z (frame 1) to 2025-01-01T01:00:04Z (frame 9)
Missing frames: 6 in 2 gaps
  1 after frame 5 at 2025-01-01T00:59:59Z (first.txt:5), before frame 6 at 2025-01-01T01:00:01Z (second.txt:1)
  5 after frame 6 at 2025-01-01T01:00:01Z (second.txt:1), before frame 7 at 2025-01-01T01:00:07Z (second.txt:2)
Jumps: 1
  -5 s from frame 7 at 2025-01-01T01:00:07Z (second.txt:2) to frame 8 at 2025-01-01T01:00:03Z (second.txt:3)
Failed checks: 2
  shape: 2 frames, first frame 3 carrying 25,001,00:59:57 (first.txt:3), last frame 4 carrying 00,001,00:59:58 (first.txt:4)
  jump: 1 frame, first frame 8 at 2025-01-01T01:00:03Z (second.txt:3), last frame 8 at 2025-01-01T01:00:03Z (second.txt:3)
Arrival times: none kept (no health log beside the raw logs): continuity is judged by the frames' own times
Result: findings
)");
    const std::string secondCsv = ReadFile(dir / "second.csv");
    EXPECT_EQ(ReadFile(csv),
              ReadFile(dir / "first.csv") + secondCsv.substr(secondCsv.find("\r\n") + 2));
}

// Each log is looked at whole before anything is written: one that shows
// both inputs, or whose health log is of the other input, is refused with
// exit 2 and the lines that tell, and no CSV is made.
TEST_F(AudioLogs, MixedInputsAreReported) {
    const std::string audioLines = ReadFile(dir / "first.txt");
    const std::string serialLines = "0110\r\n0101M\r\nM\r\n";
    const std::string audioHealth = ReadFile(dir / "first.health.csv");
    const std::string serialHealth =
        ToLatin1(HealthLogHeader(false)) + audioHealth.substr(audioHealth.find("\r\n"));
    const std::string out = (dir / "out.csv").string();
    const struct {
        const char* name;
        std::string raw;
        std::optional<std::string> health;
        std::string message; // after the raw log's quoted name
    } cases[] = {
        {"serial after audio", audioLines + serialLines, std::nullopt,
         " holds both packets of a serial input (the boundary \"M\" on line 8) and frames of an "
         "audio input (a whole frame on line 1): a raw log is read as the one or the other"},
        {"audio after serial", serialLines + audioLines, audioHealth,
         " holds both packets of a serial input (the boundary \"M\" on line 3) and frames of an "
         "audio input (a whole frame on line 4): a raw log is read as the one or the other"},
        {"audio lines, serial health log", audioLines, serialHealth,
         " holds frames of an audio input (a whole frame on line 1), but its health log '" +
             (dir / "mixed.health.csv").string() + "' is one of a serial input"},
        {"serial lines, audio health log", serialLines, audioHealth,
         " holds packets of a serial input (the boundary \"M\" on line 3), but its health log '" +
             (dir / "mixed.health.csv").string() + "' is one of an audio input"},
        {"the audio health log itself", audioHealth, std::nullopt,
         " is a health log, not a raw log (.txt)"},
    };
    const std::string mixed = (dir / "mixed.txt").string();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(mixed, c.raw);
        fs::remove(dir / "mixed.health.csv");
        if (c.health) {
            WriteFile(dir / "mixed.health.csv", *c.health);
        }
        const ChildResult run = RunIrigcheck({"--csv", out, Logs().at(0), mixed});
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_EQ(run.err, "irigcheck: '" + mixed + "'" + c.message + "\n");
        EXPECT_EQ(run.out, "");
        EXPECT_FALSE(fs::exists(out));
    }
}

// A serial log, then the logs of an audio input an hour later: the input
// changed, so the audio frames begin a new run, as the live program opened
// the sound card anew; the summary tells the two kinds of log apart.
TEST_F(AudioLogs, ASerialLogBeforeThem) {
    TLiveRecording serial({2024, 12, 31, 23, 50, 0, 0});
    serial.Play("2024-12-31T23:59:58Z", 2);
    serial.Stop();
    const fs::path serialLog = serial.RawLogs().at(0);
    const ChildResult run = RunIrigcheck({serialLog.string(), Logs().at(0), Logs().at(1)});
    EXPECT_EQ(run.exitCode, 1) << run.err;
    const std::string out =
        WithShortNames(run.out, {serialLog, dir / "first.txt", dir / "second.txt"},
                       {"serial.txt", "first.txt", "second.txt"});
    EXPECT_EQ(out.substr(0, out.find("Time span")),
              R"(Raw logs: 3 files, 52 lines, 42 packets, 10 lines of frames from an audio input
  serial.txt: 42 lines
  first.txt: 5 lines (audio input)
  second.txt: 5 lines (audio input)
Frames: 11, 8 good
  1 frame of an audio input cut by the capture stopping, first (second.txt:5): no CSV record, not checked
)");
    EXPECT_NE(out.find("Missing frames: 1 in 1 gap\n"), std::string::npos) << out;
    EXPECT_NE(out.find("over 6 frames with a trusted arrival"), std::string::npos) << out;
}

QJsonObject JsonSummary(const std::vector<std::string>& logs) {
    std::vector<std::string> args = logs;
    args.insert(args.begin(), "--json");
    const ChildResult run = RunIrigcheck(args);
    EXPECT_EQ(run.err, "");
    return QJsonDocument::fromJson(QByteArray::fromStdString(run.out)).object();
}

// A frame cut inside the signal is the last line of an hourly log, and a
// capture stops and starts again ten minutes later. The health log tells the
// one (it holds its record) from the frame the stop cut (it holds none), and
// the run after the stop is a new one, without missing frames, as live.
// Without the health logs every last line shorter than a frame is taken for
// one a stop cut.
TEST(AudioLogRuns, TheHealthLogTellsAFrameCutByTheStop) {
    TempDir dir;
    TLiveAudioLogs live(dir / "first");
    live.Frame(FrameAt(T0), T0, 10'000);
    live.Frame(FrameAt(T0 + 1), T0 + 1, 10'000);
    live.Frame(FrameAt(T0 + 2).substr(0, 41), T0 + 2, 10'000);
    live.Rotate(dir / "second");
    live.Frame(FrameAt(T0 + 3), T0 + 3, 10'000);
    live.Frame(FrameAt(T0 + 4), T0 + 4, 10'000);
    live.Frame(FrameAt(T0 + 5).substr(0, 30), T0 + 5, 10'000, true);
    live.Rotate(dir / "third");
    live.Restart();
    live.Frame(FrameAt(T0 + 600), T0 + 600, 10'000);
    live.Frame(FrameAt(T0 + 601), T0 + 601, 10'000);
    live.Write();
    const THealthCounters counts = live.Monitor().SinceStart();
    ASSERT_EQ(counts.Frames, 7u);
    ASSERT_EQ(counts.MissingFrames, 0u);
    const std::vector<std::string> logs = {
        (dir / "first.txt").string(), (dir / "second.txt").string(), (dir / "third.txt").string()};

    const fs::path csv = dir / "again.csv";
    std::vector<std::string> args = logs;
    args.insert(args.begin(), {"--csv", csv.string()});
    EXPECT_EQ(RunIrigcheck(args).exitCode, 1); // the cut frame fails its shape
    std::string liveCsv;
    for (const char* name : {"first.csv", "second.csv", "third.csv"}) {
        const std::string content = ReadFile(dir / name);
        liveCsv += liveCsv.empty() ? content : content.substr(content.find("\r\n") + 2);
    }
    EXPECT_EQ(ReadFile(csv), liveCsv);
    const QJsonObject measured = JsonSummary(logs);
    EXPECT_EQ(measured["frames"].toInteger(), 7);
    EXPECT_EQ(measured["goodFrames"].toInteger(), static_cast<qint64>(counts.GoodFrames));
    EXPECT_EQ(measured["missingFrames"].toInteger(), 0);
    EXPECT_EQ(measured["jumps"].toArray().size(), 0);
    EXPECT_EQ(measured["checks"]["shape"]["first"]["line"].toInteger(), 3);
    EXPECT_EQ(measured["cutByStop"].toInteger(), 1);
    EXPECT_EQ(measured["firstCutByStop"]["file"].toString().toStdString(), logs[1]);
    EXPECT_EQ(measured["firstCutByStop"]["line"].toInteger(), 3);

    for (const char* name : {"first.health.csv", "second.health.csv", "third.health.csv"}) {
        fs::remove(dir / name);
    }
    const QJsonObject unmeasured = JsonSummary(logs);
    EXPECT_EQ(unmeasured["frames"].toInteger(), 6);
    EXPECT_EQ(unmeasured["goodFrames"].toInteger(), 6);
    EXPECT_EQ(unmeasured["missingFrames"].toInteger(), 0);
    EXPECT_EQ(unmeasured["cutByStop"].toInteger(), 2);
    EXPECT_EQ(unmeasured["firstCutByStop"]["file"].toString().toStdString(), logs[0]);
}

// The signs as the lines give them one by one.
TRawLogInputSigns SignsLineByLine(std::string_view bytes) {
    const std::vector<std::string_view> lines = SplitRawLines(bytes).Lines;
    TRawLogInputSigns signs;
    uint64_t offset = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string_view line = lines[i];
        if (line == "M" && !signs.FirstBoundary) {
            signs.FirstBoundary = offset;
        }
        const bool frameChars = std::all_of(line.begin(), line.end(), [](char c) {
            return c == '0' || c == '1' || c == 'M' || c == '?';
        });
        const bool boundaryNext = i + 1 < lines.size() && lines[i + 1] == "M";
        if (line.size() == 99 && frameChars && !boundaryNext && !signs.FirstWholeFrame) {
            signs.FirstWholeFrame = offset;
        }
        offset += line.size() + 2;
    }
    return signs;
}

TRawLogInputSigns ScanInBlocks(std::string_view bytes, size_t blockSize) {
    TRawLogInputScanner scanner;
    for (size_t at = 0; at < bytes.size(); at += blockSize) {
        scanner.Feed(bytes.substr(at, blockSize));
    }
    return scanner.Finish();
}

// The line, from 1, that begins at `offset`; 0 for none.
uint64_t LineAt(std::string_view bytes, std::optional<uint64_t> offset) {
    if (!offset) {
        return 0;
    }
    uint64_t line = 1;
    for (size_t at = bytes.find("\r\n"); at < *offset; at = bytes.find("\r\n", at + 2)) {
        ++line;
    }
    return line;
}

TEST(RawLogInputScanner, TheLinesOnlyOneInputWrites) {
    const std::string whole = FrameAt(T0);
    std::string faulty = whole;
    faulty[5] = '?';
    const std::string cut = whole.substr(0, 40);
    const struct {
        const char* name;
        std::string bytes;
        uint64_t boundary; // lines, from 1; 0 for none
        uint64_t wholeFrame;
    } cases[] = {
        {"packets", "0110\r\n0101M\r\nM\r\n0110\r\n", 3, 0},
        {"the boundary first, and last without its CR LF", "M\r\n0110\r\nM", 1, 0},
        {"frames", whole + "\r\n" + faulty + "\r\n" + cut + "\r\n", 0, 1},
        {"a cut frame first, the last line unended", cut + "\r\n\r\n" + faulty, 0, 3},
        {"cut frames only: nothing tells", whole.substr(0, 98) + "\r\n\r\n", 0, 0},
        {"a frame sent in one packet is a packet", whole + "\r\nM\r\n" + whole + "\r\nM", 2, 0},
        {"a whole frame then the boundary, then one without", whole + "\r\nM\r\n" + whole + "\r\n",
         2, 3},
        {"a lone CR or LF makes a line no frame",
         whole.substr(0, 50) + "\r" + whole.substr(51) + "\r\n" + whole.substr(0, 50) + "\n" +
             whole.substr(51) + "\r\n",
         0, 0},
        {"a lone CR, then a frame to the line's end", "01\r0" + whole + "\r\n", 0, 0},
        {"99 other characters, and 100 frame characters",
         std::string(99, 'x') + "\r\n" + whole + "0\r\n", 0, 0},
    };
    for (const auto& c : cases) {
        for (const size_t blockSize : {size_t{1}, size_t{7}, size_t{104}, c.bytes.size()}) {
            SCOPED_TRACE(std::string(c.name) + " in blocks of " + std::to_string(blockSize));
            const TRawLogInputSigns signs = ScanInBlocks(c.bytes, blockSize);
            EXPECT_EQ(LineAt(c.bytes, signs.FirstBoundary), c.boundary);
            EXPECT_EQ(LineAt(c.bytes, signs.FirstWholeFrame), c.wholeFrame);
        }
    }
}

// The scanner passes over most of the bytes; it finds what the lines one by
// one show, in files of every mix of lines cut into blocks of any size.
TEST(RawLogInputScanner, FindsWhatTheLinesShow) {
    const std::string whole = FrameAt(T0);
    const std::vector<std::string> pieces = {whole,
                                             "0110",
                                             "0101M",
                                             "M",
                                             "",
                                             whole.substr(0, 98),
                                             whole + "1",
                                             std::string(99, 'x'),
                                             std::string(150, '0'),
                                             whole.substr(0, 30) + "\r" + whole.substr(31),
                                             whole.substr(0, 60) + "\n" + whole.substr(61),
                                             "01?0" + whole.substr(4),
                                             "01\r0" + whole,
                                             "01\n" + whole};
    std::mt19937 random(7);
    for (int file = 0; file < 400; ++file) {
        std::string bytes;
        const int lines = 1 + static_cast<int>(random() % 40);
        for (int i = 0; i < lines; ++i) {
            // Serial packets most of the time in some files, frames in others.
            const size_t piece =
                file % 2 == 0 && random() % 4 != 0 ? 1 + random() % 4 : random() % pieces.size();
            bytes += pieces[piece];
            if (i + 1 < lines || random() % 3 != 0) {
                bytes += "\r\n";
            }
        }
        const TRawLogInputSigns expected = SignsLineByLine(bytes);
        for (const size_t blockSize :
             {size_t{1}, size_t{5}, size_t{103}, size_t{105}, size_t{4096}}) {
            SCOPED_TRACE("file " + std::to_string(file) + " in blocks of " +
                         std::to_string(blockSize) + ": " + testing::PrintToString(bytes));
            const TRawLogInputSigns signs = ScanInBlocks(bytes, blockSize);
            EXPECT_EQ(signs.FirstBoundary, expected.FirstBoundary);
            EXPECT_EQ(signs.FirstWholeFrame, expected.FirstWholeFrame);
        }
    }
}

} // namespace
