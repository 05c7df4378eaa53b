#pragma once
// The AM IRIG-B (B12x) demodulator: fed the PCM samples of a sound card and
// the capture time of each block's first sample, it finds the 1 kHz carrier
// (either polarity, modulation ratio 3:1 to 6:1, any rate from 8 to 192 kHz),
// reads every 10 ms element, finds the frames by their two adjacent markers
// and gives each frame's text (bits 1 to 99, as the serial path assembles
// it) with the time of its on-time mark: the reference marker's leading
// edge, at the carrier's zero crossing, to a fraction of a sample.
// Streaming: blocks of any size, the same frames whatever the cut.

#include "demod/am_frame.h"
#include "demod/capture_clock.h"
#include "demod/carrier_cycle.h"
#include "demod/carrier_tracker.h"
#include "demod/element_reader.h"
#include "demod/frame_reader.h"
#include "demod/rate_tracker.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

struct TAmDemodSettings {
    double SampleRate = 48000.0; // the card's nominal rate, 8 000 to 192 000
    // How far a block's capture time may lie from where the blocks before
    // put it before samples count as lost.
    int64_t GapToleranceNs = 2'000'000;
};

class TAmDemodulator {
public:
    static constexpr double MinSampleRate = 8000.0;
    static constexpr double MaxSampleRate = 192000.0;

    // Throws std::invalid_argument for a rate out of range.
    explicit TAmDemodulator(const TAmDemodSettings& settings);

    // The next block: 16-bit samples of one channel, or one channel of
    // interleaved frames (throws std::invalid_argument for a channel out of
    // range), or samples of full scale 1.
    void Feed(std::span<const int16_t> samples, int64_t firstSampleNs);
    void Feed(std::span<const int16_t> interleaved, int channels, int channel,
              int64_t firstSampleNs);
    void Feed(std::span<const float> samples, int64_t firstSampleNs);
    // The samples ended: the frame being read comes out cut.
    void Finish();

    // The frames read since the last call, in order.
    std::vector<TAmFrame> TakeFrames();
    TAmSignalStatus Status() const;

private:
    template <typename TSample>
    void FeedSamples(const TSample* samples, size_t count, size_t stride, int64_t firstSampleNs);
    void OnCycle(const TCarrierCycle& cycle);
    void Break(EAmFault why);
    void Deliver();
    std::optional<TSamplePosition> CrossingOf(int64_t referenceCycle);
    // The card's samples a second: from the marks, else from the carrier.
    double TrueRate() const;

    struct TPendingFit {
        int64_t Reference = 0;
        int Windows = 0;
        bool Done = false;
        std::optional<TSamplePosition> Crossing;
    };

    TAmDemodSettings settings_;
    TCaptureClock clock_;
    TCarrierTracker tracker_;
    TCycleHistory history_;
    TElementReader elements_;
    TFrameReader frameReader_;
    TRateTracker rate_;
    int64_t nextSample_ = 0;
    int64_t lock_ = 0;
    std::optional<TPendingFit> fit_;
    std::vector<TFrameDraft> drafts_;
    std::vector<TAmFrame> frames_;
    TAmSignalStatus counts_;
};
