#pragma once
// The deliveries of a device stream: which bytes reach the reader when, under a
// timing model. Frames go in one by one as the DeviceStream makes them; a
// delivery comes out as soon as nothing added later can join it, so a run of any
// length (a simulated day, or a run without end) needs only a few frames in
// memory. Deterministic for a seed; the bytes come out in the order sent, none
// lost or repeated, at times that never decrease.
//
// A simulated day on an injected clock:
//
//     DeviceStream stream(control, lineFaults, deviceFaults);
//     DeliverySchedule schedule(model);
//     const auto deliver = [&] {
//         while (const std::optional<Delivery> d = schedule.Take()) {
//             clock.Set(d->atNs); // then hand d->bytes to the receiver
//         }
//     };
//     for (int64_t n = 0; n < 86400; ++n) {
//         schedule.Add(stream.Next(start + n));
//         deliver();
//     }
//     schedule.Finish();
//     deliver();

#include "tools/irigsim/device_stream.h"
#include "tools/irigsim/timing_model.h"

#include <cstdint>
#include <deque>
#include <optional>
#include <random>
#include <string>
#include <vector>

struct Delivery {
    int64_t atNs = 0;  // UTC nanoseconds since 1970 on the true time line
    std::string bytes; // everything that reaches the reader at that instant

    bool operator==(const Delivery&) const = default;
};

class DeliverySchedule {
public:
    explicit DeliverySchedule(const TimingModel& model);

    // The next frame of the stream, frames in the order made (skipped ones may be
    // left out or added: they send nothing).
    void Add(const SentFrame& frame);

    // After the last frame: what is still held back is settled.
    void Finish();

    // The next settled delivery, or nothing until more frames are added (or,
    // after Finish, at the end).
    std::optional<Delivery> Take();

private:
    int64_t DeliveryTime(int64_t readyNs);

    TimingModel model_;
    std::vector<Stall> stalls_; // sorted by start
    std::mt19937_64 jitterRandom_;
    int64_t lastSentNs_ = INT64_MIN; // of the packet before, after delay and jitter
    std::optional<Delivery> open_;   // may still grow by later packets of the same time
    std::deque<Delivery> settled_;
};

// Every delivery of `frames` at once, for short runs.
std::vector<Delivery> ScheduleDeliveries(const std::vector<SentFrame>& frames,
                                         const TimingModel& model);
