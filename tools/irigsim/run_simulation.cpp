#include "tools/irigsim/run_simulation.h"

#include "tools/irigsim/frame_clock.h"

#include <cerrno>
#include <cstring>
#include <iostream>

namespace {

// A paced frame must be out well before the next one falls due; what has not
// gone out by then is lost, like the characters of a receiver that does not keep up.
constexpr std::chrono::milliseconds kPacedWriteWindow{900};

enum class FrameOutcome { Done, Stop, Failed };

FrameOutcome SendFrame(const SimOptions& options, OutputSink& output, const SentFrame& frame) {
    std::optional<Deadline> deadline;
    if (!options.fast) {
        output.DropUnread();
        deadline = std::chrono::steady_clock::now() + kPacedWriteWindow;
    }
    switch (output.Write(frame.bytes, deadline)) {
    case WriteResult::Written:
    case WriteResult::TimedOut: // the rest of a paced frame is lost
        return FrameOutcome::Done;
    case WriteResult::Stopped:
    case WriteResult::Closed:
        return FrameOutcome::Stop;
    case WriteResult::Failed:
        break;
    }
    return FrameOutcome::Failed;
}

} // namespace

int RunSimulation(const SimOptions& options, OutputSink& output) {
    DeviceStream stream(options.control, options.faults, options.device);
    const int64_t fastStart = options.startUtc.value_or(NowUtcSeconds());
    // With --line-rate every byte is due at the time the line would carry it.
    constexpr double kLineCharsPerSecond = 960.0;
    const auto lineStart = std::chrono::steady_clock::now();
    uint64_t bytesSent = 0;

    for (int64_t n = 0; !options.frames || n < *options.frames; ++n) {
        int64_t utcSeconds = fastStart + n;
        if (!options.fast) {
            const auto due = WaitForNextSecond();
            if (!due) {
                return 0;
            }
            utcSeconds = options.startUtc ? *options.startUtc + n : *due;
        }
        const SentFrame frame = stream.Next(utcSeconds);
        if (!frame.sent) {
            continue; // a skipped frame: its second passes in silence
        }
        switch (SendFrame(options, output, frame)) {
        case FrameOutcome::Done:
            bytesSent += frame.bytes.size();
            if (options.lineRate) {
                const auto due =
                    lineStart + std::chrono::duration_cast<std::chrono::milliseconds>(
                                    std::chrono::duration<double>(bytesSent / kLineCharsPerSecond));
                const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(
                    due - std::chrono::steady_clock::now());
                if (wait.count() > 0 && !SleepUnlessStopped(wait)) {
                    return 0;
                }
            }
            break;
        case FrameOutcome::Stop:
            return 0;
        case FrameOutcome::Failed:
            std::cerr << "irigsim: cannot write: " << std::strerror(errno) << '\n';
            return 1;
        }
    }
    output.Finish();
    return 0;
}
