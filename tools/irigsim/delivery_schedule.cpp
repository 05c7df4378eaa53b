#include "tools/irigsim/delivery_schedule.h"

#include "tools/irigsim/frame_pieces.h"

#include <algorithm>

namespace {

// The first multiple of `step` at or after `t`, also for times before 1970.
int64_t RoundUp(int64_t t, int64_t step) {
    const int64_t remainder = t % step;
    if (remainder == 0) {
        return t;
    }
    return remainder > 0 ? t - remainder + step : t - remainder;
}

} // namespace

TDeliverySchedule::TDeliverySchedule(const TTimingModel& model)
    : model_(model), stalls_(model.Stalls), jitterRandom_(model.Seed) {
    std::sort(stalls_.begin(), stalls_.end(),
              [](const TStall& a, const TStall& b) { return a.AtNs < b.AtNs; });
}

int64_t TDeliverySchedule::DeliveryTime(int64_t readyNs) {
    int64_t t = readyNs + model_.DelayMs * kNanosPerMilli;
    if (model_.JitterMs > 0) {
        const auto span = static_cast<uint64_t>(model_.JitterMs * kNanosPerMilli) + 1;
        t += static_cast<int64_t>(jitterRandom_() % span);
    }
    // A packet that drew less jitter than the one ahead waits for it: a line
    // never passes bytes on out of order.
    t = std::max(t, lastSentNs_);
    lastSentNs_ = t;
    if (model_.ChunkMs > 0) {
        t = RoundUp(t, model_.ChunkMs * kNanosPerMilli);
    }
    // Each stall holds back what falls due within it; in start order, so that a
    // stall that ends inside a later one hands its bytes on to that one.
    for (const TStall& stall : stalls_) {
        if (t >= stall.AtNs && t < stall.AtNs + stall.DurationNs) {
            t = stall.AtNs + stall.DurationNs;
        }
    }
    return t;
}

void TDeliverySchedule::Add(const TSentFrame& frame) {
    for (TFramePiece& piece : FramePieces(frame, model_.Pacing)) {
        const int64_t at = DeliveryTime(piece.ReadyNs);
        if (open_ && open_->AtNs == at) {
            open_->Bytes += piece.Bytes;
            continue;
        }
        // Times never decrease, so the open delivery is complete.
        if (open_) {
            settled_.push_back(std::move(*open_));
        }
        open_ = TDelivery{.AtNs = at, .Bytes = std::move(piece.Bytes)};
    }
}

void TDeliverySchedule::Finish() {
    if (open_) {
        settled_.push_back(std::move(*open_));
        open_.reset();
    }
}

std::optional<TDelivery> TDeliverySchedule::Take() {
    if (settled_.empty()) {
        return std::nullopt;
    }
    TDelivery next = std::move(settled_.front());
    settled_.pop_front();
    return next;
}

std::vector<TDelivery> ScheduleDeliveries(const std::vector<TSentFrame>& frames,
                                          const TTimingModel& model) {
    TDeliverySchedule schedule(model);
    for (const TSentFrame& frame : frames) {
        schedule.Add(frame);
    }
    schedule.Finish();
    std::vector<TDelivery> deliveries;
    while (std::optional<TDelivery> delivery = schedule.Take()) {
        deliveries.push_back(std::move(*delivery));
    }
    return deliveries;
}
