// The simulator's AM signal, read straight from its samples without the
// demodulator: each element holds the mark for 2, 5 or 8 ms as its symbol
// says, the carrier rises through zero at every element's leading edge, and
// the truth it reports (on-time marks, true rate) fits its own samples.

#include "am_run.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <numbers>
#include <string>

namespace {

TEST(TAmSignal, HoldsTheMarkForEachSymbolsShare) {
    const std::vector<std::string> texts = EncodedFrames(2);
    TAmSignalSettings settings{.SampleRate = 48000, .RateErrorPpm = 0.0, .StartSeconds = 1.0};
    settings.ModulationRatio = 4.0;
    TAmSignal signal(texts, settings);
    const std::vector<double> samples = signal.Next(48000);
    const std::string frame = "M" + texts[1];
    for (int element = 0; element < 100; ++element) {
        SCOPED_TRACE(element);
        int markCycles = 0;
        for (int cycle = 0; cycle < 10; ++cycle) {
            const auto first = static_cast<size_t>((element * 10 + cycle) * 48);
            const double peak = std::abs(
                *std::max_element(samples.begin() + static_cast<long>(first),
                                  samples.begin() + static_cast<long>(first + 48),
                                  [](double a, double b) { return std::abs(a) < std::abs(b); }));
            const bool mark = peak > 0.3;
            EXPECT_NEAR(peak, mark ? 0.5 : 0.125, 1e-3);
            // The mark comes first, then the space, never back.
            EXPECT_TRUE(!mark || markCycles == cycle);
            markCycles += mark ? 1 : 0;
        }
        const char symbol = frame[static_cast<size_t>(element)];
        EXPECT_EQ(markCycles, symbol == '0' ? 2 : symbol == '1' ? 5 : 8);
    }
}

TEST(TAmSignal, RisesThroughZeroAtEachOnTimeMark) {
    for (const bool inverted : {false, true}) {
        SCOPED_TRACE(inverted);
        TAmSignalSettings settings{.SampleRate = 44100, .RateErrorPpm = 250.0, .StartSeconds = 0.9};
        settings.Inverted = inverted;
        TAmSignal signal(EncodedFrames(3), settings);
        const std::vector<double> samples = signal.Next(static_cast<size_t>(signal.SamplesToEnd()));
        EXPECT_NEAR(signal.TrueRate(), 44100 * 1.00025, 1e-6);
        for (int frame = 1; frame < 3; ++frame) {
            const double at = signal.OnTimeSample(frame);
            EXPECT_NEAR(signal.SignalSeconds(at), frame, 1e-12);
            // The space's carrier ends and the mark's begins at a rising zero
            // crossing right there.
            const auto before = static_cast<size_t>(std::floor(at));
            const double rising = inverted ? -1.0 : 1.0;
            const double radiansPerSample = 2.0 * std::numbers::pi * 1000.0 / signal.TrueRate();
            const double space = 0.5 / settings.ModulationRatio;
            EXPECT_NEAR(samples[before],
                        rising * space *
                            std::sin((static_cast<double>(before) - at) * radiansPerSample),
                        1e-9);
            EXPECT_NEAR(samples[before + 1],
                        rising * 0.5 *
                            std::sin((static_cast<double>(before + 1) - at) * radiansPerSample),
                        1e-9);
        }
    }
}

} // namespace
