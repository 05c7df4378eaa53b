#pragma once
// The last hour of frames as the health trend plots them: a fixed ring of
// small points, filled once per frame whether or not anyone looks at it.

#include "health/health_verdict.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

struct TTrendPoint {
    // The frame's arrival on the real-time clock (UTC nanoseconds since 1970),
    // where it is drawn, and on the monotonic clock, which ages it: a PC clock
    // that is set back or forward neither keeps nor drops points.
    int64_t RealtimeNs = 0;
    int64_t MonotonicNs = 0;
    // Only a figure that went into the PC - IRIG mean: a frame whose arrival
    // cannot be trusted would draw a spike the PC's clock never made.
    std::optional<int64_t> PcMinusIrigNs;
    int32_t Tfom = 0;
    int32_t Ctq = 0;
    int64_t MissingBefore = 0;
    // A check failed; a frame cut by the port's opening failed none.
    bool ChecksFailed = false;

    friend bool operator==(const TTrendPoint&, const TTrendPoint&) = default;
};

// The point a frame draws; empty for a frame cut by the port's opening,
// which has no time, no quality and no failed check to draw.
std::optional<TTrendPoint> TrendPointOf(const THealthVerdict& verdict);

class TTrendHistory {
public:
    static constexpr int64_t HourNs = int64_t{3600} * 1'000'000'000;
    // Two frames a second for an hour; a faster stream keeps less than an hour.
    static constexpr size_t DefaultCapacity = 7200;

    explicit TTrendHistory(int64_t spanNs = HourNs, size_t capacity = DefaultCapacity);

    // Adds the newest point, first dropping the points more than the span
    // older than it, and the oldest when the ring is full. Never allocates
    // after the first point.
    void Add(const TTrendPoint& point);
    void Clear();

    size_t Size() const { return size_; }
    bool Empty() const { return size_ == 0; }
    // Oldest first.
    const TTrendPoint& operator[](size_t index) const {
        return points_[(first_ + index) % points_.size()];
    }
    const TTrendPoint& Newest() const { return (*this)[size_ - 1]; }
    int64_t SpanNs() const { return spanNs_; }
    // Counts every change, so that a view can tell whether it is out of date.
    uint64_t Revision() const { return revision_; }

private:
    void DropOldest();

    int64_t spanNs_;
    size_t capacity_;
    std::vector<TTrendPoint> points_;
    size_t first_ = 0;
    size_t size_ = 0;
    uint64_t revision_ = 0;
};
