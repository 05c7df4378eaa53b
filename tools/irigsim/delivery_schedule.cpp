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

DeliverySchedule::DeliverySchedule(const TimingModel& model)
    : model_(model), stalls_(model.stalls), jitterRandom_(model.seed) {
    std::sort(stalls_.begin(), stalls_.end(),
              [](const Stall& a, const Stall& b) { return a.atNs < b.atNs; });
}

int64_t DeliverySchedule::DeliveryTime(int64_t readyNs) {
    int64_t t = readyNs + model_.delayMs * kNanosPerMilli;
    if (model_.jitterMs > 0) {
        const auto span = static_cast<uint64_t>(model_.jitterMs * kNanosPerMilli) + 1;
        t += static_cast<int64_t>(jitterRandom_() % span);
    }
    // A packet that drew less jitter than the one ahead waits for it: a line
    // never passes bytes on out of order.
    t = std::max(t, lastSentNs_);
    lastSentNs_ = t;
    if (model_.chunkMs > 0) {
        t = RoundUp(t, model_.chunkMs * kNanosPerMilli);
    }
    // Each stall holds back what falls due within it; in start order, so that a
    // stall that ends inside a later one hands its bytes on to that one.
    for (const Stall& stall : stalls_) {
        if (t >= stall.atNs && t < stall.atNs + stall.durationNs) {
            t = stall.atNs + stall.durationNs;
        }
    }
    return t;
}

void DeliverySchedule::Add(const SentFrame& frame) {
    for (FramePiece& piece : FramePieces(frame, model_.pacing)) {
        const int64_t at = DeliveryTime(piece.readyNs);
        if (open_ && open_->atNs == at) {
            open_->bytes += piece.bytes;
            continue;
        }
        // Times never decrease, so the open delivery is complete.
        if (open_) {
            settled_.push_back(std::move(*open_));
        }
        open_ = Delivery{.atNs = at, .bytes = std::move(piece.bytes)};
    }
}

void DeliverySchedule::Finish() {
    if (open_) {
        settled_.push_back(std::move(*open_));
        open_.reset();
    }
}

std::optional<Delivery> DeliverySchedule::Take() {
    if (settled_.empty()) {
        return std::nullopt;
    }
    Delivery next = std::move(settled_.front());
    settled_.pop_front();
    return next;
}

std::vector<Delivery> ScheduleDeliveries(const std::vector<SentFrame>& frames,
                                         const TimingModel& model) {
    DeliverySchedule schedule(model);
    for (const SentFrame& frame : frames) {
        schedule.Add(frame);
    }
    schedule.Finish();
    std::vector<Delivery> deliveries;
    while (std::optional<Delivery> delivery = schedule.Take()) {
        deliveries.push_back(std::move(*delivery));
    }
    return deliveries;
}
