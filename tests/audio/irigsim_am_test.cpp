// The built simulator's AM outputs: irigsim --am writes a WAV file whose
// frames decode exactly as the device stream sent them, with every fault of
// the text stream as it shows on a signal; --am-device plays the same samples
// through ALSA, the first on-time mark put on a whole second; and the command
// line refuses what does not go with the AM outputs.

#include "demod/am_demodulator.h"
#include "demod/wav_file.h"
#include "support/am_sim.h"
#include "support/child_process.h"
#include "support/simulator_on_pty.h"
#include "support/temp_dir.h"
#include "support/test_files.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <gtest/gtest.h>
#include <set>
#include <string>

namespace {

namespace fs = std::filesystem;

// The frames of a WAV file's first channel, timed by its samples.
std::vector<TAmFrame> Decode(const fs::path& wav) {
    TWavReader reader(wav);
    const int rate = reader.Format().SampleRate;
    TAmDemodulator demodulator({.SampleRate = static_cast<double>(rate)});
    std::vector<int16_t> block(4096);
    int64_t at = 0;
    while (const size_t got = reader.ReadChannel(0, block)) {
        demodulator.Feed(std::span(block).first(got),
                         std::llround(static_cast<double>(at) * 1e9 / rate));
        at += static_cast<int64_t>(got);
    }
    demodulator.Finish();
    return demodulator.TakeFrames();
}

// The first bit of a text sent that is no bit: keyed without carrier.
int FirstUnkeyedBit(const std::string& text) {
    const auto at = std::find_if(text.begin(), text.end(),
                                 [](char c) { return c != '0' && c != '1' && c != 'M'; });
    return at == text.end() ? 0 : static_cast<int>(at - text.begin()) + 1;
}

struct TFaultCase {
    const char* Name;
    std::vector<std::string> Options;
    TLineFaults Faults{};
    TDeviceFaults Device{};
    std::set<int> NotFramed{};   // seconds that make no frame of their own
    std::set<int> NoReference{}; // seconds whose reference marker is missing
};

// Six frames from 23:59:59 on. A frame whose text has an unkeyed bit is
// faulty there; one without its reference marker is faulty from bit 0; a
// second without carrier, or the one after it, makes no good frame.
const TFaultCase kFaults[] = {
    {"Plain", {}},
    {"LeapSecond", {"--leap-second"}, {}, {.InsertLeapSecond = true}},
    {"DroppedFrame", {"--drop-frame", "2"}, {}, {.DropFrames = {2}}, {2, 3}},
    {"SkippedFrames", {"--skip", "3"}, {}, {.SkipEvery = 3}, {2, 3, 5}},
    {"DroppedBoundary", {"--drop-boundary", "2"}, {.DropBoundaryEvery = 2}, {}, {}, {2, 4}},
    {"NulBytes", {"--nul"}, {.NulBytes = true}},
    {"HighBytes", {"--high-byte"}, {.HighBytes = true}},
    {"FlippedBits", {"--flip-bits", "0.03", "--seed", "5"}, {.FlipRate = 0.03, .Seed = 5}},
    {"LeadingGarbage", {"--garbage"}, {.LeadingGarbage = true}},
    {"EmptyPacket", {"--empty-packet"}, {.EmptyPacket = true}},
    {"BadParityAndBcd",
     {"--bad-parity-frame", "1", "--bad-bcd-frame", "3", "--flip-time", "4:10,21"},
     {},
     {.BadParityFrames = {1}, .BadBcdFrames = {3}, .TimeBitFlips = {{4, {10, 21}, true}}}},
};

class IrigsimAmFaults : public testing::TestWithParam<TFaultCase> {};

TEST_P(IrigsimAmFaults, DecodeFromTheWavFileAsTheyWereSent) {
    const TFaultCase& c = GetParam();
    TAmSim sim{.Frames = 6, .SampleRate = 44100, .Ppm = 70.0};
    sim.Options = {"--snr", "25"};
    sim.Options.insert(sim.Options.end(), c.Options.begin(), c.Options.end());
    sim.Faults = c.Faults;
    sim.Device = c.Device;
    TempDir dir;
    const ChildResult run = RunToEnd(sim.Command(dir / "signal.wav"));
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(run.out.empty());

    const std::map<int, std::string> sent = sim.SentTexts();
    std::map<int, TAmFrame> frames;
    for (const TAmFrame& frame : Decode(dir / "signal.wav")) {
        const int index = sim.FrameIndex(frame);
        EXPECT_NEAR(frame.OnTimeSample, sim.OnTimeSample(index), 0.5) << "frame " << index;
        if (frame.State == EAmFrameState::Good) {
            EXPECT_TRUE(sim.Whole(index)) << "frame " << index;
            ASSERT_TRUE(sent.contains(index)) << "frame " << index;
            EXPECT_EQ(frame.Text, std::u16string(sent.at(index).begin(), sent.at(index).end()))
                << "frame " << index;
            EXPECT_FALSE(frames.contains(index)) << "frame " << index << " twice";
        }
        if (!frames.contains(index) || frame.State != EAmFrameState::Good) {
            frames[index] = frame;
        }
    }
    for (int index = 0; index < sim.Frames; ++index) {
        SCOPED_TRACE("frame " + std::to_string(index));
        const auto frame = frames.find(index);
        if (c.NotFramed.contains(index)) {
            EXPECT_TRUE(frame == frames.end() || frame->second.State != EAmFrameState::Good);
            continue;
        }
        ASSERT_NE(frame, frames.end());
        const int unkeyed = FirstUnkeyedBit(sent.at(index));
        if (c.NoReference.contains(index) || unkeyed > 0) {
            // The text as read: what was sent, "?" where no carrier was keyed.
            std::string read = sent.at(index);
            std::replace_if(
                read.begin(), read.end(), [](char b) { return b != '0' && b != '1' && b != 'M'; },
                '?');
            EXPECT_EQ(frame->second.Text, std::u16string(read.begin(), read.end()));
            EXPECT_EQ(frame->second.State, EAmFrameState::Faulty);
            EXPECT_EQ(frame->second.Fault, EAmFault::Unreadable);
            EXPECT_EQ(frame->second.FaultBit, c.NoReference.contains(index) ? 0 : unkeyed);
        } else {
            EXPECT_EQ(frame->second.State, EAmFrameState::Good);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Faults, IrigsimAmFaults, testing::ValuesIn(kFaults),
                         [](const testing::TestParamInfo<TFaultCase>& info) {
                             return std::string(info.param.Name);
                         });

// A stereo file with the signal on its second channel: the header says so,
// the first channel is silent, and the file ends a boundary marker and a few
// carrier cycles after the last frame.
TEST(IrigsimAm, WritesTheWavFileTheOptionsAskFor) {
    TAmSim sim{.Frames = 2, .LeadSeconds = 0.5, .SampleRate = 22050};
    sim.Options = {"--channels", "2", "--channel", "1", "--amplitude", "0.25"};
    TempDir dir;
    const ChildResult run = RunToEnd(sim.Command(dir / "signal.wav"));
    ASSERT_EQ(run.exitCode, 0) << run.err;
    TWavReader reader(dir / "signal.wav");
    EXPECT_EQ(reader.Format().SampleRate, 22050);
    EXPECT_EQ(reader.Format().Channels, 2);
    EXPECT_EQ(reader.Format().Frames, static_cast<int64_t>(std::ceil((0.5 + 2 + 0.03) * 22050)));
    std::vector<int16_t> frames(static_cast<size_t>(reader.Format().Frames * 2));
    ASSERT_EQ(reader.ReadFrames(frames), static_cast<size_t>(reader.Format().Frames));
    int16_t first = 0;
    int16_t second = 0;
    for (size_t i = 0; i < frames.size(); i += 2) {
        first = std::max<int16_t>(first, static_cast<int16_t>(std::abs(frames[i])));
        second = std::max<int16_t>(second, static_cast<int16_t>(std::abs(frames[i + 1])));
    }
    EXPECT_EQ(first, 0);
    EXPECT_NEAR(second, 0.25 * 32768, 2.0);
}

int64_t RealtimeNs() {
    timespec t{};
    clock_gettime(CLOCK_REALTIME, &t);
    return static_cast<int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

std::vector<int16_t> RawSamples(const fs::path& raw) {
    const std::string bytes = ReadFile(raw);
    std::vector<int16_t> samples(bytes.size() / 2);
    for (size_t i = 0; i < samples.size(); ++i) {
        samples[i] = static_cast<int16_t>(static_cast<uint8_t>(bytes[2 * i]) |
                                          static_cast<uint8_t>(bytes[2 * i + 1]) << 8);
    }
    return samples;
}

// --am-device on ALSA's file device (playback written to a file at once):
// silence, then exactly the samples --am writes; the silence puts the first
// frame's on-time mark on a whole second of the system clock, as the
// device's timestamps tell.
TEST(IrigsimAm, PlaysTheSameSamplesOnASoundCardFromAWholeSecondOn) {
    TAmSim sim{.Frames = 2, .LeadSeconds = 0.25, .SampleRate = 16000};
    sim.Options = {"--snr", "30"};
    TempDir dir;
    ASSERT_EQ(RunToEnd(sim.Command(dir / "signal.wav")).exitCode, 0);
    WriteFile(dir / "none.raw", "");
    const TAlsaFileDevice device(dir.path(), dir / "none.raw", dir / "played.raw");
    std::vector<std::string> command = sim.Command("x");
    command[1] = "--am-device";
    command[2] = TAlsaFileDevice::Name;
    const int64_t beforeNs = RealtimeNs();
    const ChildResult run = RunToEnd(command);
    const int64_t afterNs = RealtimeNs();
    ASSERT_EQ(run.exitCode, 0) << run.err;

    const std::vector<int16_t> played = RawSamples(dir / "played.raw");
    TWavReader reader(dir / "signal.wav");
    std::vector<int16_t> written(static_cast<size_t>(reader.Format().Frames));
    ASSERT_EQ(reader.ReadChannel(0, written), written.size());
    const auto firstSound = [](const std::vector<int16_t>& samples) {
        return std::find_if(samples.begin(), samples.end(), [](int16_t s) { return s != 0; }) -
               samples.begin();
    };
    const int64_t silence = firstSound(played) - firstSound(written);
    ASSERT_GT(silence, 0);
    ASSERT_EQ(played.size(), static_cast<size_t>(silence) + written.size());
    EXPECT_TRUE(std::equal(written.begin(), written.end(), played.begin() + silence));
    // The first sample played was due between the two readings of the clock
    // (give or take the card's first period): the mark, lead and silence
    // later, on a whole second.
    const double markSeconds = static_cast<double>(silence) / sim.SampleRate + sim.LeadSeconds;
    const double earliest = static_cast<double>(beforeNs) / 1e9 + markSeconds - 0.05;
    const double latest = static_cast<double>(afterNs) / 1e9 + markSeconds;
    EXPECT_LE(std::ceil(earliest), std::floor(latest));
}

struct TUsageCase {
    std::vector<std::string> Args;
    std::string Message;
};

TEST(IrigsimAm, RefusesWhatDoesNotGoWithTheAmOutputs) {
    const std::vector<TUsageCase> cases = {
        {{"--am", "x.wav"}, "--am needs --frames N"},
        {{"--snr", "20"}, "--snr goes with --am or --am-device only"},
        {{"--stdout", "--inverted"}, "--inverted goes with --am or --am-device only"},
        {{"--am", "x.wav", "--frames", "2", "--fast"},
         "--fast goes with --pty, --port and --stdout only"},
        {{"--am-device", "hw:1", "--delay", "5"},
         "--delay goes with --pty, --port and --stdout only"},
        {{"--am", "x.wav", "--am-device", "hw:1"},
         "choose one output: --pty, --port, --stdout, --am or --am-device"},
        {{"--stdout", "--am", "x.wav"},
         "choose one output: --pty, --port, --stdout, --am or --am-device"},
        {{"--am-device", "hw:1", "--link", "/tmp/irig"}, "--link goes with --pty only"},
        {{"--am-device", "hw:1", "--channels", "2", "--channel", "2"},
         "--channel must be below --channels"},
        {{"--am", ""}, "bad value for --am: ''"},
        {{"--am-device", "hw:1", "--sample-rate", "7999"},
         "bad value for --sample-rate: '7999' (Hz 8000..192000)"},
        {{"--am-device", "hw:1", "--amplitude", "0"},
         "bad value for --amplitude: '0' (above 0, up to 1)"},
        {{"--am-device", "hw:1", "--ppm", "+10001"},
         "bad value for --ppm: '+10001' (-10000..10000)"},
        {{"--am-device", "hw:1", "--dropout", "4"},
         "bad value for --dropout: '4' (MS@SECONDS such as 4@2.445, MS above 0 up to 60000, "
         "SECONDS >= 0)"},
        {{"--am-device", "hw:1", "--lead", "-1"}, "bad value for --lead: '-1' (seconds 0..60)"},
    };
    for (const TUsageCase& c : cases) {
        std::vector<std::string> command{SimulatorProgram()};
        command.insert(command.end(), c.Args.begin(), c.Args.end());
        const ChildResult run = RunToEnd(command);
        SCOPED_TRACE(c.Message);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_TRUE(run.out.empty());
        EXPECT_EQ(run.err, "irigsim: " + c.Message + "\nTry 'irigsim --help' for more.\n");
    }
}

// An output that cannot be opened ends the run with status 1 and the reason.
TEST(IrigsimAm, SaysWhyItCannotOpenItsOutput) {
    TempDir dir;
    WriteFile(dir / "none.raw", "");
    const TAlsaFileDevice device(dir.path(), dir / "none.raw", dir / "played.raw");
    const ChildResult noDevice =
        RunToEnd({SimulatorProgram(), "--am-device", "irigtest_missing", "--frames", "1"});
    EXPECT_EQ(noDevice.exitCode, 1);
    EXPECT_EQ(noDevice.err.substr(noDevice.err.find("irigsim: ")),
              "irigsim: cannot open irigtest_missing: No such file or directory\n");
    const ChildResult noFolder = RunToEnd(
        {SimulatorProgram(), "--am", (dir / "missing" / "x.wav").string(), "--frames", "1"});
    EXPECT_EQ(noFolder.exitCode, 1);
    EXPECT_EQ(noFolder.err, "irigsim: " + (dir / "missing" / "x.wav").string() +
                                ": cannot be created: No such file or directory\n");
}

TEST(IrigsimAm, HelpDocumentsEveryAmOption) {
    const ChildResult run = RunToEnd({SimulatorProgram(), "--help"});
    EXPECT_EQ(run.exitCode, 0);
    for (const char* option : {"--am FILE", "--am-device NAME", "--sample-rate", "--carrier-phase",
                               "--ratio", "--amplitude", "--snr", "--ppm", "--inverted",
                               "--dropout", "--lead", "--channels", "--channel C"}) {
        EXPECT_NE(run.out.find(option), std::string::npos) << option;
    }
}

} // namespace
