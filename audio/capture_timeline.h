#pragma once
// When each captured sample was at the sound card's converter, on the PC's
// clocks, from the device's readings: with each read, sample S was at the
// converter at monotonic time T. The readings scatter (a USB card moves its
// pointer a packet at a time, so a reading comes late by up to a packet); a line
// through the last seconds of them, along their lower edge, times every sample
// to within microseconds and follows the card's clock as it drifts against the
// PC's. Readings that leave the line for good mean that samples were lost
// unannounced or the clock jumped: a new line starts there. Readings that keep
// coming too early mean the device gives samples faster than real time (a
// file, the null device): its timestamps then time nothing, and the samples
// are counted at the nominal rate from the last good reading instead.
//
// The line is on CLOCK_MONOTONIC, which never steps, so the demodulator's
// times stay continuous; a time is put on CLOCK_REALTIME, the clock the PC
// shows, by the offset between the two in force then.

#include <cstdint>
#include <deque>
#include <vector>

enum class ECaptureTiming : uint8_t {
    Timestamps,  // from the device's timestamps
    SampleCount, // the timestamps do not follow the samples: counted from the last good one
};

class TCaptureTimeline {
public:
    explicit TCaptureTimeline(double sampleRate);

    // A reading: sample `sample` (counted over the whole capture) was at the
    // converter at `monotonicNs`, with CLOCK_REALTIME `realtimeOffsetNs` ahead.
    void Add(int64_t sample, int64_t monotonicNs, int64_t realtimeOffsetNs);
    // The stream was started anew (after an overrun or a suspend): the
    // readings from here on start a new line, and the samples it shows lost
    // are counted.
    void Restart();

    // The time of a sample by the current line; 0 before any reading.
    int64_t MonotonicNs(int64_t sample) const;
    // A monotonic time on CLOCK_REALTIME.
    int64_t RealtimeNs(int64_t monotonicNs) const;

    ECaptureTiming Timing() const { return timing_; }
    // Samples that went missing across restarts and jumps, as the readings tell.
    int64_t LostSamples() const { return lost_; }
    // New lines without a restart: samples lost unannounced, or the clock jumped.
    int64_t Jumps() const { return jumps_; }
    // How far the readings on the line scatter above it, in microseconds.
    double SpreadUs() const { return spreadNs_ / 1e3; }

private:
    struct TReading {
        int64_t Sample = 0;
        int64_t Ns = 0;
    };
    struct TLine {
        int64_t Sample = 0;
        int64_t Ns = 0;
        double NsPerSample = 0.0;
        double At(int64_t sample) const;
    };
    struct TOffset {
        int64_t FromNs = 0;
        int64_t OffsetNs = 0;
    };

    void StartLine(const std::deque<TReading>& readings);
    void Fit();
    bool Fits(const TReading& reading, const TLine& line) const;
    void CountLost(const TLine& before, const TLine& after, int64_t sample);

    double sampleRate_;
    double nominalNsPerSample_;
    double nsPerSample_; // the last fitted slope, kept across new lines
    bool hasLine_ = false;
    bool restarting_ = false;
    TLine line_;
    std::deque<TReading> readings_; // those on the line, over the last seconds
    std::deque<TReading> strays_;   // those off it since the last one on it
    ECaptureTiming timing_ = ECaptureTiming::Timestamps;
    int64_t lost_ = 0;
    int64_t jumps_ = 0;
    double spreadNs_ = 0.0;
    std::vector<double> residuals_;
    std::deque<TOffset> offsets_; // the offset, from each step of it on
};
