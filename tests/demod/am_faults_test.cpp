// Faults of the AM signal and of its capture are flagged, never decoded as
// good frames, and the frames around them still come out right: dropouts of
// a few carrier cycles, a carrier that goes away, samples the card lost,
// misplaced markers, noise alone, and samples that end within a frame.

#include "am_run.h"

#include <cmath>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr int kFaultyFrame = 2; // every fault below falls into this frame

// The frames by index; checks that each good one carries the text sent.
std::map<int, TAmFrame> ByIndex(const TAmRunResult& result) {
    std::map<int, TAmFrame> frames;
    for (const TAmFrame& frame : result.Frames) {
        EXPECT_TRUE(frame.HasOnTime);
        const int index = FrameIndexOf(frame);
        if (frame.State == EAmFrameState::Good) {
            EXPECT_GE(index, 0);
            EXPECT_LT(index, static_cast<int>(result.Sent.size()));
            if (index >= 0 && index < static_cast<int>(result.Sent.size())) {
                const std::string& sent = result.Sent[static_cast<size_t>(index)];
                EXPECT_EQ(frame.Text, std::u16string(sent.begin(), sent.end())) << index;
                EXPECT_LE(std::abs(OnTimeErrorUs(frame)), 10.0) << index;
            }
        }
        EXPECT_FALSE(frames.contains(index) && frames[index].State == EAmFrameState::Good)
            << "frame " << index << " twice";
        if (!frames.contains(index) || frame.State != EAmFrameState::Good) {
            frames[index] = frame;
        }
    }
    return frames;
}

void ExpectGood(const std::map<int, TAmFrame>& frames, std::initializer_list<int> indices) {
    for (const int index : indices) {
        const auto it = frames.find(index);
        ASSERT_NE(it, frames.end()) << "frame " << index << " missing";
        EXPECT_EQ(it->second.State, EAmFrameState::Good) << "frame " << index;
    }
}

struct TDropoutCase {
    const char* Name;
    double Rate;
    double SnrDb;
    double Ratio;
    double AtSeconds; // within the faulty frame
    double DurationSeconds;
    int FaultBit;
};

// Frame 2 has a zero at bit 44 (mark 0-2 ms, space 2-10 ms) and markers at
// bits 0, 49 and 99 (mark 0-8 ms). Four cycles go missing each time.
// clang-format off
const TDropoutCase kDropouts[] = {
    {"InAMarkersMark", 8000, 10.0, 10.0 / 3.0, 2.492, 0.004, 49},
    {"InASpace", 48000, 20.0, 6.0, 2.445, 0.004, 44},
    {"InASpaceAtRatio3", 44100, 20.0, 3.0, 2.444, 0.004, 44},
    {"InASpaceRate8k", 8000, 40.0, 6.0, 2.445, 0.004, 44},
    {"AcrossTwoElements", 96000, 20.0, 10.0 / 3.0, 2.448, 0.004, 44},
    {"InTheEndMarker", 48000, 20.0, 6.0, 2.992, 0.004, 99},
    {"InTheReferenceMarker", 48000, 20.0, 10.0 / 3.0, 2.002, 0.004, 0},
};
// clang-format on

class TAmDropout : public testing::TestWithParam<TDropoutCase> {};

TEST_P(TAmDropout, FlagsItsFrameOnly) {
    const TDropoutCase& c = GetParam();
    TAmRun run;
    run.Signal.SampleRate = c.Rate;
    run.Signal.SnrDb = c.SnrDb;
    run.Signal.ModulationRatio = c.Ratio;
    run.Signal.RateErrorPpm = -80.0;
    run.Signal.Dropouts = {{c.AtSeconds, c.DurationSeconds}};
    const TAmRunResult result = RunAm(run);
    const std::map<int, TAmFrame> frames = ByIndex(result);

    ASSERT_TRUE(frames.contains(kFaultyFrame));
    const TAmFrame& faulty = frames.at(kFaultyFrame);
    EXPECT_EQ(faulty.State, EAmFrameState::Faulty);
    EXPECT_EQ(faulty.Fault, EAmFault::Unreadable);
    EXPECT_EQ(faulty.FaultBit, c.FaultBit);
    EXPECT_EQ(faulty.Text.size(), 99u);
    ExpectGood(frames, {1, 3, 4, 5});
    EXPECT_GE(result.Status.UnreadableElements, 1);
    EXPECT_EQ(result.Status.FaultyFrames, 1);
}

INSTANTIATE_TEST_SUITE_P(Dropouts, TAmDropout, testing::ValuesIn(kDropouts),
                         [](const testing::TestParamInfo<TDropoutCase>& info) {
                             return std::string(info.param.Name);
                         });

// The carrier goes for 0.3 s: the frame it was in is cut, and the frames
// come back once the carrier does.
TEST(AmFaults, ACarrierThatGoesCutsItsFrameAndComesBack) {
    TAmRun run;
    run.Signal.SnrDb = 20.0;
    run.Signal.RateErrorPpm = 150.0;
    run.Signal.Dropouts = {{2.4, 0.3}};
    run.Frames = 7;
    const TAmRunResult result = RunAm(run);
    const std::map<int, TAmFrame> frames = ByIndex(result);
    ASSERT_TRUE(frames.contains(kFaultyFrame));
    EXPECT_EQ(frames.at(kFaultyFrame).State, EAmFrameState::Cut);
    EXPECT_EQ(frames.at(kFaultyFrame).Fault, EAmFault::CarrierLost);
    EXPECT_LT(frames.at(kFaultyFrame).Text.size(), 99u);
    ExpectGood(frames, {1, 4, 5, 6});
}

struct TLossCase {
    const char* Name;
    double DurationSeconds;
    EAmFault Fault;
    int64_t CaptureGaps;
};

// Samples the card lost: 100 ms, which the capture times show, and one
// carrier cycle, well within their tolerance, which only the signal shows.
const TLossCase kLosses[] = {
    {"ShownByTheTimes", 0.1, EAmFault::CaptureGap, 1},
    {"ShownByTheSignalOnly", 0.001, EAmFault::Realigned, 0},
};

class AmLostSamples : public testing::TestWithParam<TLossCase> {};

TEST_P(AmLostSamples, AreFlaggedAndTheFramesAfterThemKeepTheirTimes) {
    const TLossCase& c = GetParam();
    TAmRun run;
    run.Signal.SampleRate = 44100;
    run.Signal.SnrDb = 20.0;
    run.Signal.RateErrorPpm = -120.0;
    run.Lost = {{2.3003, c.DurationSeconds}};
    run.Frames = 7;
    const TAmRunResult result = RunAm(run);
    const std::map<int, TAmFrame> frames = ByIndex(result);
    ASSERT_TRUE(frames.contains(kFaultyFrame));
    EXPECT_NE(frames.at(kFaultyFrame).State, EAmFrameState::Good);
    if (c.Fault == EAmFault::CaptureGap) {
        EXPECT_EQ(frames.at(kFaultyFrame).State, EAmFrameState::Cut);
        EXPECT_EQ(frames.at(kFaultyFrame).Fault, c.Fault);
    }
    EXPECT_EQ(result.Status.CaptureGaps, c.CaptureGaps);
    ExpectGood(frames, {1, 4, 5, 6});
}

INSTANTIATE_TEST_SUITE_P(Captures, AmLostSamples, testing::ValuesIn(kLosses),
                         [](const testing::TestParamInfo<TLossCase>& info) {
                             return std::string(info.param.Name);
                         });

struct TMarkerCase {
    const char* Name;
    int Bit;
    char Symbol;
};

// A marker where a bit belongs, and a bit where a marker belongs.
const TMarkerCase kMarkers[] = {
    {"MarkerInPlaceOfABit", 45, 'M'},
    {"BitInPlaceOfAMarker", 39, '1'},
};

class AmMisplacedMarker : public testing::TestWithParam<TMarkerCase> {};

TEST_P(AmMisplacedMarker, MakesItsFrameFaulty) {
    const TMarkerCase& c = GetParam();
    TAmRun run;
    run.Signal.SnrDb = 30.0;
    run.Texts = EncodedFrames(6);
    run.Texts[kFaultyFrame][static_cast<size_t>(c.Bit - 1)] = c.Symbol;
    const TAmRunResult result = RunAm(run);
    const std::map<int, TAmFrame> frames = ByIndex(result);
    ASSERT_TRUE(frames.contains(kFaultyFrame));
    const TAmFrame& faulty = frames.at(kFaultyFrame);
    EXPECT_EQ(faulty.State, EAmFrameState::Faulty);
    EXPECT_EQ(faulty.Fault, EAmFault::MisplacedMarker);
    EXPECT_EQ(faulty.FaultBit, c.Bit);
    // The text is what was read: the serial path's checks see the same fault.
    EXPECT_EQ(faulty.Text,
              std::u16string(run.Texts[kFaultyFrame].begin(), run.Texts[kFaultyFrame].end()));
    ExpectGood(frames, {1, 3, 4, 5});
}

INSTANTIATE_TEST_SUITE_P(Markers, AmMisplacedMarker, testing::ValuesIn(kMarkers),
                         [](const testing::TestParamInfo<TMarkerCase>& info) {
                             return std::string(info.param.Name);
                         });

// A marker right behind marker P4 makes two adjacent markers mid-frame: the
// frame is cut there, and the frame that seems to begin is cut in its turn by
// the real frame boundary; neither is taken for a good frame.
TEST(AmFaults, AdjacentMarkersMidFrameCutIt) {
    TAmRun run;
    run.Signal.SnrDb = 30.0;
    run.Texts = EncodedFrames(6);
    run.Texts[kFaultyFrame][40 - 1] = 'M';
    const TAmRunResult result = RunAm(run);
    std::vector<const TAmFrame*> cut;
    for (const TAmFrame& frame : result.Frames) {
        if (frame.State != EAmFrameState::Good) {
            cut.push_back(&frame);
        }
    }
    ASSERT_EQ(cut.size(), 2u);
    for (const TAmFrame* frame : cut) {
        EXPECT_EQ(frame->State, EAmFrameState::Cut);
        EXPECT_EQ(frame->Fault, EAmFault::NewFrame);
    }
    EXPECT_EQ(cut[0]->Text.size(), 39u);
    EXPECT_NEAR(static_cast<double>(cut[0]->OnTimeNs - FirstFrameNs) / 1e9, 2.0, 1e-5);
    EXPECT_EQ(cut[1]->Text.size(), 59u);
    EXPECT_NEAR(static_cast<double>(cut[1]->OnTimeNs - FirstFrameNs) / 1e9, 2.4, 1e-5);
    ExpectGood(ByIndex(result), {1, 3, 4, 5});
    EXPECT_EQ(result.Status.GoodFrames, 4);
}

TEST(AmFaults, NoiseAloneGivesNoFrames) {
    TAmRun run;
    run.Signal.SnrDb = 0.0;
    run.Texts = std::vector<std::string>(3, std::string(99, '?'));
    const TAmRunResult result = RunAm(run);
    EXPECT_TRUE(result.Frames.empty());
    EXPECT_EQ(result.Status.Lock, EAmLock::NoCarrier);
    EXPECT_EQ(result.Status.GoodFrames, 0);
}

// A muted input: after the frames, digital silence. The carrier is gone, not
// held at a level that decays without end.
TEST(AmFaults, SilenceAfterTheSignalIsNoCarrier) {
    TAmRun run;
    run.Frames = 3;
    run.TailSeconds = 1.0;
    run.Finish = false;
    const TAmRunResult result = RunAm(run);
    EXPECT_GE(result.Status.GoodFrames, 2);
    EXPECT_EQ(result.Status.Lock, EAmLock::NoCarrier);
}

// The samples end 0.5 s into frame 3: it comes out cut, with the bits read
// and its on-time mark.
TEST(AmFaults, SamplesThatEndMidFrameCutIt) {
    TAmRun run;
    run.Signal.SnrDb = 20.0;
    run.EndSeconds = 3.5;
    const TAmRunResult result = RunAm(run);
    ASSERT_FALSE(result.Frames.empty());
    const TAmFrame& last = result.Frames.back();
    EXPECT_EQ(last.State, EAmFrameState::Cut);
    EXPECT_EQ(last.Fault, EAmFault::EndOfSignal);
    ASSERT_TRUE(last.HasOnTime);
    EXPECT_EQ(FrameIndexOf(last), 3);
    EXPECT_LE(std::abs(OnTimeErrorUs(last)), 10.0);
    EXPECT_GE(last.Text.size(), 45u);
    EXPECT_LE(last.Text.size(), 50u);
    const std::u16string sent(result.Sent[3].begin(), result.Sent[3].end());
    EXPECT_EQ(last.Text, sent.substr(0, last.Text.size()));
    ExpectGood(ByIndex(result), {1, 2});
}

} // namespace
