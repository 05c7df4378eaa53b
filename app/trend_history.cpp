#include "app/trend_history.h"

#include <algorithm>

TTrendPoint TrendPointOf(const THealthVerdict& verdict) {
    return {verdict.arrival.realtimeNs, verdict.arrival.monotonicNs, verdict.pcMinusIrigNs,
            verdict.fields.TFOM,        verdict.fields.CTQ,          verdict.missingBefore,
            !verdict.IsGood()};
}

TTrendHistory::TTrendHistory(int64_t spanNs, size_t capacity)
    : spanNs_(spanNs), capacity_(std::max<size_t>(capacity, 1)) {}

void TTrendHistory::Add(const TTrendPoint& point) {
    if (points_.empty()) {
        points_.resize(capacity_);
    }
    while (size_ > 0 && point.monotonicNs - (*this)[0].monotonicNs > spanNs_) {
        DropOldest();
    }
    if (size_ == capacity_) {
        DropOldest();
    }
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
