#include "bench/pty/throughput_run.h"

#include "bench/pty/process_usage.h"
#include "bench/pty/pty_line.h"

#include <algorithm>
#include <atomic>
#include <thread>

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

// Waits until the reader has the line open, then a moment more for the rest of
// its start-up (the monitor opens the port while it applies its settings).
std::string WaitUntilListening(ChildProgram& child, const std::string& slavePath,
                               std::chrono::seconds limit) {
    const auto giveUp = Clock::now() + limit;
    while (!child.HasOpen(slavePath)) {
        if (!child.Running()) {
            return "ended before it opened the line";
        }
        if (Clock::now() > giveUp) {
            return "did not open the line within " + std::to_string(limit.count()) + " s";
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::this_thread::sleep_for(std::chrono::seconds(1));
    return child.Running() ? "" : "ended after it opened the line";
}

} // namespace

ThroughputResult MeasureThroughput(const StreamReader& reader, std::string_view stream,
                                   const fs::path& folder, const RunLimits& limits) {
    ThroughputResult result;
    fs::create_directories(folder);
    PtyLine line;
    const auto child = std::make_unique<ChildProgram>(reader.Prepare(line.SlavePath(), folder));
    result.failure = WaitUntilListening(*child, line.SlavePath(), limits.start);
    if (!result.failure.empty()) {
        return result;
    }

    std::atomic<bool> stop{false};
    std::string sendError;
    const ProcessUsage before = ReadProcessUsage(child->Pid());
    const auto start = Clock::now();
    std::thread sender([&] {
        try {
            line.Send(stream, stop);
        } catch (const std::exception& e) {
            sendError = e.what();
        }
    });

    // Polled often enough to time the fastest reader to a fraction of a per cent,
    // seldom enough to leave the CPU to the reader on a long run.
    uint64_t progress = 0;
    auto lastProgress = start;
    auto end = start;
    for (;;) {
        const auto now = Clock::now();
        const uint64_t current = reader.Progress(folder);
        if (current >= reader.FinalProgress()) {
            end = now;
            result.cpuSeconds = (ReadProcessUsage(child->Pid()) - before).runSeconds;
            result.peakResidentBytes = PeakResidentBytes(child->Pid());
            break;
        }
        if (current != progress) {
            progress = current;
            lastProgress = now;
        } else if (now - lastProgress > limits.stall) {
            result.failure = "no progress for " + std::to_string(limits.stall.count()) + " s at " +
                             std::to_string(current) + " of " +
                             std::to_string(reader.FinalProgress()) + " bytes";
            break;
        }
        if (!child->Running()) {
            result.failure = "ended during the run";
            break;
        }
        const auto elapsed = std::chrono::duration<double>(now - start).count();
        std::this_thread::sleep_for(
            std::chrono::duration<double>(std::clamp(elapsed / 4000, 0.0002, 0.005)));
    }
    stop = true;
    sender.join();
    child->Stop();
    if (!sendError.empty() && result.failure.empty()) {
        result.failure = sendError;
    }
    if (!result.failure.empty()) {
        return result;
    }
    result.seconds = std::chrono::duration<double>(end - start).count();
    result.charsPerSecond = static_cast<double>(stream.size()) / result.seconds;
    result.failure = reader.Check(folder, result.counts);
    return result;
}
