#include "tools/irigsim/run_simulation.h"

#include "tools/irigsim/delivery_schedule.h"
#include "tools/irigsim/frame_clock.h"

#include <cerrno>
#include <cstring>
#include <deque>
#include <iostream>

namespace {

// A paced delivery must be out well before the next second; what has not gone
// out by then is lost, like the characters of a receiver that does not keep up.
constexpr std::chrono::milliseconds kPacedWriteWindow{900};

enum class EWriteOutcome { Done, Stop, Failed };

EWriteOutcome WriteBytes(TOutputSink& output, std::string_view bytes,
                         std::optional<Deadline> deadline) {
    switch (output.Write(bytes, deadline)) {
    case EWriteResult::Written:
    case EWriteResult::TimedOut: // the rest of a paced delivery is lost
        return EWriteOutcome::Done;
    case EWriteResult::Stopped:
    case EWriteResult::Closed:
        return EWriteOutcome::Stop;
    case EWriteResult::Failed:
        break;
    }
    return EWriteOutcome::Failed;
}

int Report(EWriteOutcome outcome) {
    if (outcome == EWriteOutcome::Failed) {
        std::cerr << "irigsim: cannot write: " << std::strerror(errno) << '\n';
        return 1;
    }
    return 0;
}

// --fast and --line-rate: the frames back to back; the timing model only says
// when bytes go out, so it has nothing to do here and the bytes stay the same.
int RunFast(const TSimOptions& options, TOutputSink& output) {
    TDeviceStream stream(options.Control, options.Faults, options.Device);
    const int64_t start = options.StartUtc.value_or(NowUtcSeconds());
    // With --line-rate every byte is due at the time the line would carry it.
    constexpr double kLineCharsPerSecond = 960.0;
    const auto lineStart = std::chrono::steady_clock::now();
    uint64_t bytesSent = 0;

    for (int64_t n = 0; !options.Frames || n < *options.Frames; ++n) {
        const TSentFrame frame = stream.Next(start + n);
        if (!frame.Sent) {
            continue; // a skipped frame: its second passes in silence
        }
        const EWriteOutcome outcome = WriteBytes(output, frame.Bytes, std::nullopt);
        if (outcome != EWriteOutcome::Done) {
            return Report(outcome);
        }
        bytesSent += frame.Bytes.size();
        if (options.LineRate) {
            const auto due =
                lineStart + std::chrono::duration_cast<std::chrono::milliseconds>(
                                std::chrono::duration<double>(bytesSent / kLineCharsPerSecond));
            const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(
                due - std::chrono::steady_clock::now());
            if (wait.count() > 0 && !SleepUnlessStopped(wait)) {
                return 0;
            }
        }
    }
    output.Finish();
    return 0;
}

// The bytes that went out within the last second of the schedule: a reader that
// has not taken more than these is still reading.
class RecentBytes {
public:
    size_t Since(int64_t atNs) {
        while (!sent_.empty() && sent_.front().atNs <= atNs - kNanosPerSecond) {
            total_ -= sent_.front().bytes;
            sent_.pop_front();
        }
        return total_;
    }

    void Add(int64_t atNs, size_t bytes) {
        sent_.push_back({atNs, bytes});
        total_ += bytes;
    }

private:
    struct Sent {
        int64_t atNs;
        size_t bytes;
    };
    std::deque<Sent> sent_;
    size_t total_ = 0;
};

// Paced: every delivery of the schedule at its time, on the steady clock. The
// first frame is due at the next whole second of the system clock; it carries
// --start or that second, and each next frame one second more.
int RunPaced(const TSimOptions& options, TOutputSink& output) {
    TDeviceStream stream(options.Control, options.Faults, options.Device);
    TDeliverySchedule schedule(options.Timing);

    const auto steadyNow = std::chrono::steady_clock::now();
    const auto systemNow = std::chrono::system_clock::now();
    const int64_t nextSecond =
        std::chrono::duration_cast<std::chrono::seconds>(systemNow.time_since_epoch()).count() + 1;
    const auto steadyAtNextSecond =
        steadyNow +
        (std::chrono::system_clock::time_point(std::chrono::seconds(nextSecond)) - systemNow);
    const int64_t first = options.StartUtc.value_or(nextSecond);
    const auto steadyDue = [&](int64_t atNs) {
        return steadyAtNextSecond + std::chrono::nanoseconds(atNs - first * kNanosPerSecond);
    };

    RecentBytes recent;
    int64_t n = 0;
    bool finished = false;
    while (true) {
        std::optional<TDelivery> delivery = schedule.Take();
        if (!delivery) {
            if (finished) {
                break;
            }
            if (options.Frames && n >= *options.Frames) {
                schedule.Finish();
                finished = true;
            } else {
                schedule.Add(stream.Next(first + n++));
            }
            continue;
        }
        const auto wait = std::chrono::ceil<std::chrono::milliseconds>(
            steadyDue(delivery->AtNs) - std::chrono::steady_clock::now());
        if (wait.count() > 0 && !SleepUnlessStopped(wait)) {
            return 0;
        }
        // Bytes still unread a second after they went out mean nobody is reading:
        // they are dropped, so that a reader that connects later gets current bytes.
        output.DropUnread(recent.Since(delivery->AtNs));
        const EWriteOutcome outcome = WriteBytes(
            output, delivery->Bytes, std::chrono::steady_clock::now() + kPacedWriteWindow);
        if (outcome != EWriteOutcome::Done) {
            return Report(outcome);
        }
        recent.Add(delivery->AtNs, delivery->Bytes.size());
    }
    output.Finish();
    return 0;
}

} // namespace

int RunSimulation(const TSimOptions& options, TOutputSink& output) {
    return options.Fast ? RunFast(options, output) : RunPaced(options, output);
}
