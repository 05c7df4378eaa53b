// irigcheck --audio on WAV recordings of the simulator's AM signal: the frames
// it reads give, with --csv, the very records the live program's CSV log
// holds for the same frames; the frames the recording begins or ends inside
// give none and are counted as cut; a dropout is a failed frame with its
// record; a file that is no recording is refused with exit 2.

#include "demod/wav_file.h"
#include "live_recording.h"
#include "run_irigcheck.h"
#include "support/test_files.h"
#include "support/test_frames.h"
#include "tools/irigcheck/summary_text.h"
#include "tools/irigsim/am_signal.h"
#include "tools/irigsim/irig_encoder.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

const TControlFields kControl{.OffsetHours = 5, .TimeQuality = 2, .ContinuousTimeQuality = 1};
constexpr int kFrames = 6;

std::vector<std::string> EncodedFrames(int count) {
    std::vector<std::string> texts;
    for (int i = 0; i < count; ++i) {
        texts.push_back(EncodeFrame(UtcTimeFromSeconds(FirstFrameUtc + i), kControl));
    }
    return texts;
}

// The lines of the CSV log the live program writes for the same frames
// arriving on its serial port: the header, then one record a frame.
const std::vector<std::string>& LiveCsvLines() {
    static const std::vector<std::string> lines = [] {
        TLiveRecording live({2024, 12, 31, 23, 50, 0, 0});
        live.Play(UtcText(FirstFrameUtc), kFrames, {}, {}, kControl);
        live.Stop();
        std::vector<std::string> out;
        const std::string csv = ReadFile(live.CsvLogs().at(0));
        for (size_t at = 0; at < csv.size();) {
            const size_t end = csv.find("\r\n", at);
            out.push_back(csv.substr(at, end - at));
            at = end + 2;
        }
        return out;
    }();
    return lines;
}

// The CSV file made of the header and the live records of frames first..last.
std::string LiveCsv(int first, int last) {
    const std::vector<std::string>& lines = LiveCsvLines();
    std::string csv = lines.at(0) + "\r\n";
    for (int i = first; i <= last; ++i) {
        csv += lines.at(static_cast<size_t>(i) + 1) + "\r\n";
    }
    return csv;
}

struct TRecording {
    TAmSignalSettings Signal;
    std::optional<double> EndSeconds{}; // signal time the recording stops at
    int Channels = 1;
    int Channel = 1; // that carries the signal; the others are silent
};

void WriteRecording(const fs::path& path, const TRecording& recording) {
    TAmSignal signal(EncodedFrames(kFrames), recording.Signal);
    const double rate = signal.TrueRate();
    int64_t total = signal.SamplesToEnd() + static_cast<int64_t>(0.05 * rate);
    if (recording.EndSeconds) {
        total =
            static_cast<int64_t>((*recording.EndSeconds - recording.Signal.StartSeconds) * rate);
    }
    const std::vector<int16_t> pcm = ToPcm16(signal.Next(static_cast<size_t>(total)));
    std::vector<int16_t> frames(pcm.size() * static_cast<size_t>(recording.Channels));
    for (size_t i = 0; i < pcm.size(); ++i) {
        frames[i * static_cast<size_t>(recording.Channels) +
               static_cast<size_t>(recording.Channel - 1)] = pcm[i];
    }
    TWavWriter wav(path, static_cast<int>(recording.Signal.SampleRate), recording.Channels);
    wav.Write(frames);
    wav.Close();
}

struct TAudioCase {
    const char* Name;
    TRecording Recording;
    int FirstFrame; // the first and the last frame read whole
    int LastFrame;
    int CutByStart;
    int CutByEnd;
};

TAmSignalSettings Signal(double rate, std::optional<double> snrDb, double ppm = 0.0,
                         double ratio = 10.0 / 3.0, bool inverted = false, double start = 0.0) {
    TAmSignalSettings signal;
    signal.SampleRate = rate;
    signal.SnrDb = snrDb;
    signal.RateErrorPpm = ppm;
    signal.ModulationRatio = ratio;
    signal.Inverted = inverted;
    signal.StartSeconds = start;
    signal.NoiseSeed = static_cast<uint64_t>(rate) + 3;
    return signal;
}

// clang-format off
const TAudioCase kCases[] = {
    {"Rate8kSnr40", {Signal(8000, 40.0)}, 1, 5, 1, 0},
    {"Rate8kSnr10", {Signal(8000, 10.0)}, 1, 5, 1, 0},
    {"Rate48kSnr40", {Signal(48000, 40.0)}, 1, 5, 1, 0},
    {"Rate48kSnr10", {Signal(48000, 10.0)}, 1, 5, 1, 0},
    {"Rate96kSnr40", {Signal(96000, 40.0)}, 1, 5, 1, 0},
    {"Rate96kSnr10", {Signal(96000, 10.0)}, 1, 5, 1, 0},
    {"Fast200ppm", {Signal(48000, 40.0, 200.0)}, 1, 5, 1, 0},
    {"Slow200ppmRate8kSnr10", {Signal(8000, 10.0, -200.0)}, 1, 5, 1, 0},
    {"Ratio3", {Signal(48000, 40.0, 0.0, 3.0)}, 1, 5, 1, 0},
    {"Ratio6Snr10", {Signal(48000, 10.0, 0.0, 6.0)}, 1, 5, 1, 0},
    {"Inverted", {Signal(96000, 10.0, 0.0, 10.0 / 3.0, true)}, 1, 5, 1, 0},
    {"StartsMidFrame", {Signal(48000, 40.0, 0.0, 10.0 / 3.0, false, 0.63)}, 1, 5, 1, 0},
    {"StartsJustBeforeAnEdge", {Signal(8000, 40.0, -200.0, 10.0 / 3.0, true, 0.97)}, 2, 5, 1, 0},
    {"EndsMidFrame", {Signal(48000, 40.0, 0.0, 10.0 / 3.0, false, 0.0), 4.55}, 1, 3, 1, 1},
    {"RightChannelOfTwo", {Signal(44100, 40.0), std::nullopt, 2, 2}, 1, 5, 1, 0},
};
// clang-format on

class AudioRecording : public testing::TestWithParam<TAudioCase> {};

TEST_P(AudioRecording, GivesTheLiveRecordsOfTheFramesItHoldsWhole) {
    const TAudioCase& c = GetParam();
    TempDir dir;
    const fs::path wav = dir / "rec.wav";
    const fs::path csv = dir / "out.csv";
    WriteRecording(wav, c.Recording);
    const ChildResult run =
        RunIrigcheck({"--audio", wav.string(), "--channel", std::to_string(c.Recording.Channel),
                      "--csv", csv.string()});
    EXPECT_EQ(run.exitCode, 0) << run.err << run.out;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(ReadFile(csv), LiveCsv(c.FirstFrame, c.LastFrame)) << run.out;
    const int frames = c.LastFrame - c.FirstFrame + 1;
    EXPECT_NE(run.out.find("Frames: " + std::to_string(frames) + ", " + std::to_string(frames) +
                           " good\n"),
              std::string::npos)
        << run.out;
    const int cut = c.CutByStart + c.CutByEnd;
    if (cut > 0) {
        EXPECT_NE(run.out.find(" cut (" + std::to_string(c.CutByStart) +
                               " by the start of the recording, " + std::to_string(c.CutByEnd) +
                               " by its end): no CSV record\n"),
                  std::string::npos)
            << run.out;
    }
    EXPECT_NE(run.out.find("Failed checks: none\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("PC - IRIG is not measured from a recording"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Signals, AudioRecording, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<TAudioCase>& info) {
                             return std::string(info.param.Name);
                         });

// A dropout of the carrier inside frame 3: the frame is read with unreadable
// elements, which the shape check fails as it fails a damaged serial frame.
// It is a received frame, with its record, not a good one and not a cut one.
TEST(AudioRecordingFaults, ADropoutIsAFailedFrameWithItsRecord) {
    for (const double seconds : {0.03, 0.3}) {
        SCOPED_TRACE(seconds);
        TempDir dir;
        TRecording recording{Signal(48000, 30.0)};
        recording.Signal.Dropouts = {{3.35, seconds}};
        WriteRecording(dir / "rec.wav", recording);
        const ChildResult run = RunIrigcheck(
            {"--audio", (dir / "rec.wav").string(), "--csv", (dir / "out.csv").string()});
        EXPECT_EQ(run.exitCode, 1) << run.err << run.out;
        EXPECT_NE(run.out.find("Frames: 5, 4 good\n"), std::string::npos) << run.out;
        EXPECT_NE(run.out.find("  shape: 1 frame, first frame 3 carrying "), std::string::npos)
            << run.out;
        std::vector<std::string> got = CrLfLines(ReadFile(dir / "out.csv"));
        std::vector<std::string> live = CrLfLines(LiveCsv(1, 5));
        ASSERT_EQ(got.size(), live.size());
        EXPECT_NE(got[3], live[3]);
        got.erase(got.begin() + 3);
        live.erase(live.begin() + 3);
        EXPECT_EQ(got, live);
    }
}

// What is no recording to read is refused at once, with exit 2, a message
// naming the file and the reason, and no CSV: a missing file, a FIFO (whose
// open would block), a device, a file that is no WAV, a WAV of 8-bit
// samples, a channel the file does not have, a recording without any time
// code (as raw logs without any text), and a command line that mixes --audio
// with raw logs.
TEST(AudioRecordingRefusals, BadInputExitsTwoWithAMessageAndWritesNothing) {
    TempDir dir;
    const std::string wav = (dir / "rec.wav").string();
    WriteRecording(wav, {Signal(8000, 40.0)});
    const std::string fifo = (dir / "fifo.wav").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string text = (dir / "text.wav").string();
    WriteFile(text, "0110M\r\n");
    // A valid header of 8-bit mono samples, and a few of them.
    std::string eightBit = ReadFile(wav).substr(0, 44);
    eightBit[32] = 1; // bytes a frame
    eightBit[34] = 8; // bits a sample
    const std::string eightBitWav = (dir / "eight.wav").string();
    WriteFile(eightBitWav, eightBit + std::string(8, '\x80'));
    const std::string silent = (dir / "silent.wav").string();
    TWavWriter silence(silent, 48000, 2);
    silence.Write(std::vector<int16_t>(2 * 48000));
    silence.Close();
    const std::string out = (dir / "out.csv").string();
    const std::string tryHelp = "\nTry 'irigcheck --help' for more.\n";
    const struct {
        std::vector<std::string> Args;
        std::string Message;
    } cases[] = {
        {{"--audio", (dir / "none.wav").string()},
         "cannot read '" + (dir / "none.wav").string() + "': No such file or directory\n"},
        {{"--audio", fifo}, "cannot read '" + fifo + "': is a FIFO, not a regular file\n"},
        {{"--audio", "/dev/zero"}, "cannot read '/dev/zero': is a device, not a regular file\n"},
        {{"--audio", "/dev/null"}, "/dev/null: not a WAV file\n"},
        {{"--audio", text}, text + ": not a WAV file\n"},
        {{"--audio", eightBitWav}, eightBitWav + ": 8-bit samples; only 16-bit PCM is read\n"},
        {{"--audio", wav, "--channel", "2"}, wav + ": no channel 2 (it has 1)\n"},
        {{"--audio", silent, "--channel", "2"},
         "no frames: no time code read from channel 2 of '" + silent + "'\n"},
        {{"--audio", wav, "--channel", "0"},
         "bad value for --channel: '0' (1 is the left channel)" + tryHelp},
        {{"--audio", wav, "--csv", wav},
         "--csv " + wav + " would overwrite the recording '" + wav + "'\n"},
        {{"--audio", wav, text},
         "--audio checks one recording: no raw log may be given with it" + tryHelp},
        {{"--audio", wav, "--csv-each", dir.path().string()},
         "--csv-each is for raw logs; with --audio, use --csv" + tryHelp},
        {{"--channel", "1", text}, "--channel is for --audio" + tryHelp},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Args.at(1));
        std::vector<std::string> args = c.Args;
        if (std::find(args.begin(), args.end(), "--csv") == args.end()) {
            args.insert(args.end(), {"--csv", out});
        }
        const ChildResult run = RunIrigcheck(args);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_EQ(run.err, "irigcheck: " + c.Message);
        EXPECT_EQ(run.out, "");
        EXPECT_FALSE(fs::exists(out));
    }
    // --csv naming the recording left it whole.
    EXPECT_GT(ReadFile(wav).size(), 44u);
}

// --json gives the same summary as for raw logs, with the recording's own
// part, and each frame named by where its mark lies in the recording.
TEST(AudioRecordingJson, TheRecordingAndItsCutFrames) {
    TempDir dir;
    const std::string wav = (dir / "rec.wav").string();
    WriteRecording(wav, {Signal(48000, 40.0, 0.0, 10.0 / 3.0, false, 0.63), 4.55});
    const ChildResult run = RunIrigcheck({"--json", "--audio", wav});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    for (const std::string& part : std::vector<std::string>{
             "\"recording\": {\"sampleRate\": 48000, \"channels\": 1, \"channel\": 1, ",
             "\"cutByStart\": 1, \"cutByEnd\": 1, ", "\"frames\": 3,\n", "\"goodFrames\": 3,\n",
             "\"firstFrame\": {\"frame\": 1, \"file\": " + JsonString(wav) +
                 ", \"line\": 0, \"utc\": \"2025-01-01T04:59:01Z\", \"carried\": "
                 "\"24,366,23:59:01\", \"seconds\": 0.37"}) {
        EXPECT_NE(run.out.find(part), std::string::npos) << part << "\n" << run.out;
    }
}

} // namespace
