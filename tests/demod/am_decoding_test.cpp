// The AM demodulator on the simulator's signal across sample rates, noise,
// sound card rate errors, modulation ratios, polarities, starts and block
// sizes: every frame after the first comes out with exactly the text encoded,
// its on-time mark where the simulator put it, and the card's rate error and
// the signal's modulation measured.

#include "am_run.h"

#include <cmath>
#include <gtest/gtest.h>
#include <optional>
#include <set>
#include <string>

namespace {

struct TSignalCase {
    const char* Name;
    double Rate;
    std::optional<double> SnrDb;
    double Ppm = 0.0;
    double Ratio = 10.0 / 3.0;
    bool Inverted = false;
    double StartSeconds = 0.0;
    size_t BlockSamples = 1024;
    double ToleranceUs = 10.0; // on-time mark
    double PpmToleranceUs = 2.0;
};

// clang-format off
const TSignalCase kCases[] = {
    {"Rate8kSnr40", 8000, 40.0},
    {"Rate8kSnr20", 8000, 20.0},
    {"Rate8kSnr10", 8000, 10.0, 0, 10.0 / 3.0, false, 0, 1024, 25.0, 5.0},
    {"Rate44k1Snr40", 44100, 40.0},
    {"Rate44k1Snr20", 44100, 20.0},
    {"Rate44k1Snr10", 44100, 10.0},
    {"Rate48kSnr40", 48000, 40.0},
    {"Rate48kSnr20", 48000, 20.0},
    {"Rate48kSnr10", 48000, 10.0},
    {"Rate96kSnr40", 96000, 40.0},
    {"Rate96kSnr20", 96000, 20.0},
    {"Rate96kSnr10", 96000, 10.0},
    {"Rate192kNoNoise", 192000, std::nullopt},
    {"Fast200ppm", 48000, 20.0, 200.0},
    {"Slow200ppm", 48000, 20.0, -200.0},
    {"Slow200ppmRate8kSnr10", 8000, 10.0, -200.0, 10.0 / 3.0, false, 0, 1024, 25.0, 5.0},
    {"Ratio3", 48000, 20.0, 0, 3.0},
    {"Ratio6", 48000, 20.0, 0, 6.0},
    {"Ratio6Rate8kSnr10", 8000, 10.0, 0, 6.0, false, 0, 1024, 25.0, 5.0},
    {"Ratio3Fast200ppmSnr10", 44100, 10.0, 200.0, 3.0},
    {"Inverted", 48000, 20.0, 0, 10.0 / 3.0, true},
    {"InvertedRate8kSnr10Slow", 8000, 10.0, -150.0, 10.0 / 3.0, true, 0, 1024, 25.0, 5.0},
    {"InvertedRatio6Fast", 96000, 20.0, 180.0, 6.0, true},
    {"StartsMidFrame", 48000, 20.0, 0, 10.0 / 3.0, false, 0.63},
    {"StartsInAMarker", 44100, 20.0, 90.0, 10.0 / 3.0, false, 0.893},
    {"StartsJustBeforeTheEdge", 8000, 20.0, -60.0, 10.0 / 3.0, true, 0.9999},
    {"BlocksOfSevenSamples", 48000, 20.0, 50.0, 10.0 / 3.0, false, 0.2, 7},
    {"OneBlock", 44100, 20.0, -50.0, 10.0 / 3.0, false, 0.2, 0},
};
// clang-format on

class AmDecoding : public testing::TestWithParam<TSignalCase> {};

TEST_P(AmDecoding, GivesEveryFrameAsEncodedWithItsOnTimeMark) {
    const TSignalCase& c = GetParam();
    TAmRun run;
    run.Signal.SampleRate = c.Rate;
    run.Signal.SnrDb = c.SnrDb;
    run.Signal.RateErrorPpm = c.Ppm;
    run.Signal.ModulationRatio = c.Ratio;
    run.Signal.Inverted = c.Inverted;
    run.Signal.StartSeconds = c.StartSeconds;
    run.Signal.NoiseSeed = static_cast<uint64_t>(c.Rate) + 7;
    run.BlockSamples = c.BlockSamples;
    const TAmRunResult result = RunAm(run);

    // The first frame whose end marker comes well over half a second after
    // the capture starts, and every frame after it.
    const int first = static_cast<int>(std::ceil(c.StartSeconds + 0.6));
    std::set<int> good;
    for (const TAmFrame& frame : result.Frames) {
        ASSERT_EQ(frame.State, EAmFrameState::Good)
            << "fault " << static_cast<int>(frame.Fault) << " at bit " << frame.FaultBit;
        ASSERT_TRUE(frame.HasOnTime);
        const int index = FrameIndexOf(frame);
        ASSERT_GE(index, 0);
        ASSERT_LT(index, run.Frames);
        EXPECT_EQ(frame.Text, std::u16string(result.Sent[static_cast<size_t>(index)].begin(),
                                             result.Sent[static_cast<size_t>(index)].end()));
        EXPECT_LE(std::abs(OnTimeErrorUs(frame)), c.ToleranceUs) << "frame " << index;
        good.insert(index);
    }
    for (int index = first; index < run.Frames; ++index) {
        EXPECT_TRUE(good.contains(index)) << "frame " << index << " missing";
    }

    const TAmSignalStatus& status = result.Status;
    EXPECT_TRUE(status.SampleRateErrorFromFrames);
    EXPECT_NEAR(status.SampleRateErrorPpm, c.Ppm, c.PpmToleranceUs);
    EXPECT_NEAR(status.ModulationRatio, c.Ratio, 0.1 * c.Ratio);
    EXPECT_NEAR(status.Level, run.Signal.Amplitude, 0.03 * run.Signal.Amplitude);
    EXPECT_EQ(status.Inverted, c.Inverted);
    EXPECT_EQ(status.FaultyFrames + status.CutFrames, 0);
    EXPECT_EQ(status.GoodFrames, static_cast<int64_t>(result.Frames.size()));
    if (c.SnrDb) {
        EXPECT_NEAR(status.SnrDb, *c.SnrDb, 1.5);
    }
}

INSTANTIATE_TEST_SUITE_P(Signals, AmDecoding, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<TSignalCase>& info) {
                             return std::string(info.param.Name);
                         });

// A generator whose carrier does not cross zero on the element edges (here
// 30 degrees late): the frames still decode, and the mark is put where the
// on-time mark is defined, at the carrier's rising zero crossing, which
// comes 83 us before the edge.
TEST(AmDecodingPhase, PutsTheMarkOnTheCarriersCrossingWhenItIsOffTheEdge) {
    TAmRun run;
    run.Signal.SnrDb = 30.0;
    run.Signal.CarrierPhaseDegrees = 30.0;
    run.Signal.StartSeconds = 0.2;
    const TAmRunResult result = RunAm(run);
    ASSERT_EQ(result.Frames.size(), 5u);
    for (const TAmFrame& frame : result.Frames) {
        EXPECT_EQ(frame.State, EAmFrameState::Good);
        EXPECT_NEAR(OnTimeErrorUs(frame), -30.0 / 360.0 * 1000.0, 3.0);
    }
}

// Blocks of any size give the same frames: the samples are summed in the
// same order whatever the cut, so texts and sample positions are identical.
// Times differ only as far as a sample's distance from its block's start is
// taken at the measured rate: a capture's short blocks agree to well under a
// microsecond, even one block of seconds to a few.
TEST(AmDecodingBlocks, GiveTheSameFramesWhateverTheirSize) {
    TAmRun run;
    run.Signal.SampleRate = 44100;
    run.Signal.SnrDb = 15.0;
    run.Signal.RateErrorPpm = 77.0;
    run.Signal.StartSeconds = 0.5;
    run.Frames = 4;
    run.BlockSamples = 1;
    const TAmRunResult single = RunAm(run);
    ASSERT_EQ(single.Frames.size(), 3u);
    for (const size_t block : {3, 441, 4097, 0}) {
        SCOPED_TRACE(block);
        run.BlockSamples = block;
        const TAmRunResult cut = RunAm(run);
        ASSERT_EQ(cut.Frames.size(), single.Frames.size());
        for (size_t i = 0; i < cut.Frames.size(); ++i) {
            EXPECT_EQ(cut.Frames[i].Text, single.Frames[i].Text);
            EXPECT_EQ(cut.Frames[i].OnTimeSample, single.Frames[i].OnTimeSample);
            EXPECT_NEAR(static_cast<double>(cut.Frames[i].OnTimeNs - single.Frames[i].OnTimeNs),
                        0.0, block == 0 ? 5000.0 : 1000.0);
        }
    }
}

} // namespace
