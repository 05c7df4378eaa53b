/*
 * Turns frame verdicts into trend points and keeps the newest in a ring: first_ is the oldest
 * point's slot, and a new point goes size_ slots further, modulo the capacity.
 */
#include "core/trend_history.h"

#include <algorithm>

std::optional<TTrendPoint> TrendPointOf(const THealthVerdict& verdict) {
    if (verdict.CutByStart) {
        return std::nullopt;
    }
    const std::optional<int64_t> offsetNs =
        verdict.OffsetCounted ? verdict.PcMinusIrigNs : std::nullopt;
    return TTrendPoint{
        verdict.Arrival.RealtimeNs, verdict.Arrival.MonotonicNs, offsetNs,
        verdict.Fields.TFOM,        verdict.Fields.CTQ,          verdict.MissingBefore,
        !verdict.Failed.None()};
}

// A capacity of 0 becomes 1, since the slot arithmetic divides by it.
TTrendHistory::TTrendHistory(int64_t spanNs, size_t capacity)
    : spanNs_(spanNs), capacity_(std::max<size_t>(capacity, 1)) {}

void TTrendHistory::Add(const TTrendPoint& point) {
    if (points_.empty()) {
        points_.resize(capacity_);
    }
    while (size_ > 0 && point.MonotonicNs - (*this)[0].MonotonicNs > spanNs_) {
        DropOldest();
    }
    if (size_ == capacity_) {
        DropOldest();
    }
    // With capacity 4, first_ 3 and size_ 2, the slot is (3 + 2) % 4 = 1.
    points_[(first_ + size_) % capacity_] = point;
    ++size_;
    ++revision_;
}

void TTrendHistory::DropOldest() {
    first_ = (first_ + 1) % capacity_;
    --size_;
}

void TTrendHistory::Clear() {
    first_ = 0;
    size_ = 0;
    ++revision_;
}
