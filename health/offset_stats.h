#pragma once
// Mean, jitter and robust spread of PC - IRIG over the most recent frames.

#include <array>
#include <cstddef>
#include <cstdint>

struct TOffsetSummary {
    size_t Frames = 0;     // how many figures the window holds (up to its size)
    double MeanMs = 0.0;   // 0 when the window is empty
    double JitterMs = 0.0; // standard deviation; 0 for fewer than two figures
    // Median absolute deviation from the median: one outlier cannot move it.
    double MadMs = 0.0;
};

class TOffsetWindow {
public:
    static constexpr size_t Capacity = 60;

    // Adds one PC - IRIG figure, dropping the oldest once the window is full.
    void Add(int64_t offsetNs);
    void Clear();
    size_t Size() const { return size_; }

    TOffsetSummary Summary() const;

private:
    std::array<int64_t, Capacity> offsetsNs_{};
    size_t next_ = 0;
    size_t size_ = 0;
};
