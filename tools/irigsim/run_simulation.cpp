#include "tools/irigsim/run_simulation.h"

#include "tools/irigsim/frame_clock.h"

#include <cerrno>
#include <cstring>
#include <iostream>

namespace {

// A paced frame must be out well before the next one falls due; what has not
// gone out by then is lost, like the characters of a receiver that does not keep up.
constexpr std::chrono::milliseconds kPacedWriteWindow{900};

enum class FrameOutcome { Done, Skipped, Stop, Failed };

FrameOutcome SendFrame(const SimOptions& options, OutputSink& output, const SentFrame& frame) {
    for (;;) {
        if (!options.fast && !output.ReaderConnected()) {
            return FrameOutcome::Skipped; // nobody listens: the frame goes nowhere
        }
        std::optional<Deadline> deadline;
        if (!options.fast) {
            deadline = std::chrono::steady_clock::now() + kPacedWriteWindow;
        }
        switch (output.Write(frame.bytes, deadline)) {
        case WriteResult::Written:
            return FrameOutcome::Done;
        case WriteResult::TimedOut:
            return FrameOutcome::Skipped;
        case WriteResult::ReaderGone:
            output.ReaderConnected(); // drops what the reader left
            if (!options.fast) {
                return FrameOutcome::Skipped;
            }
            // Fast mode is for loss-free runs: wait for a reader, then the whole frame again.
            if (!output.WaitForReader()) {
                return FrameOutcome::Stop;
            }
            continue;
        case WriteResult::Stopped:
        case WriteResult::Closed:
            return FrameOutcome::Stop;
        case WriteResult::Failed:
            return FrameOutcome::Failed;
        }
    }
}

} // namespace

int RunSimulation(const SimOptions& options, OutputSink& output) {
    if (!output.WaitForReader()) {
        return 0;
    }
    DeviceStream stream(options.control, options.faults);
    const int64_t fastStart = options.startUtc.value_or(NowUtcSeconds());

    for (int64_t n = 0; !options.frames || n < *options.frames; ++n) {
        int64_t utcSeconds = fastStart + n;
        if (!options.fast) {
            const auto due = WaitForNextSecond([&output] { output.ReaderConnected(); });
            if (!due) {
                return 0;
            }
            utcSeconds = options.startUtc ? *options.startUtc + n : *due;
        }
        switch (SendFrame(options, output, stream.Next(utcSeconds))) {
        case FrameOutcome::Done:
        case FrameOutcome::Skipped:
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
