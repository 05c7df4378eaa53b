#pragma once
// The deliveries of a device stream: which bytes reach the reader when, under a
// timing model. Frames go in one by one as the TDeviceStream makes them; a
// delivery comes out as soon as nothing added later can join it, so a run of any
// length (a simulated day, or a run without end) needs only a few frames in
// memory. Deterministic for a seed; the bytes come out in the order sent, none
// lost or repeated, at times that never decrease.
//
// A simulated day on an injected clock:
//
//     TDeviceStream stream(control, lineFaults, deviceFaults);
//     TDeliverySchedule schedule(model);
//     const auto deliver = [&] {
//         while (const std::optional<TDelivery> d = schedule.Take()) {
//             clock.Set(d->AtNs); // then hand d->Bytes to the receiver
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

struct TDelivery {
    int64_t AtNs = 0;  // UTC nanoseconds since 1970 on the true time line
    std::string Bytes; // everything that reaches the reader at that instant

    bool operator==(const TDelivery&) const = default;
};

class TDeliverySchedule {
public:
    explicit TDeliverySchedule(const TTimingModel& model);

    // The next frame of the stream, frames in the order made (skipped ones may be
    // left out or added: they send nothing).
    void Add(const TSentFrame& frame);

    // After the last frame: what is still held back is settled.
    void Finish();

    // The next settled delivery, or nothing until more frames are added (or,
    // after Finish, at the end).
    std::optional<TDelivery> Take();

private:
    int64_t DeliveryTime(int64_t readyNs);

    TTimingModel model_;
    std::vector<TStall> stalls_; // sorted by start
    std::mt19937_64 jitterRandom_;
    int64_t lastSentNs_ = INT64_MIN; // of the packet before, after delay and jitter
    std::optional<TDelivery> open_;  // may still grow by later packets of the same time
    std::deque<TDelivery> settled_;
};

// Every delivery of `frames` at once, for short runs.
std::vector<TDelivery> ScheduleDeliveries(const std::vector<TSentFrame>& frames,
                                          const TTimingModel& model);
