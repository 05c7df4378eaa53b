#include "bench/pty/quiet_run.h"

#include "bench/pty/child_program.h"
#include "bench/pty/pty_line.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

bool WaitUntilOpen(ChildProgram& child, const std::string& path) {
    const auto giveUp = Clock::now() + std::chrono::seconds(30);
    while (!child.HasOpen(path)) {
        if (!child.Running() || Clock::now() > giveUp) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

double SecondsBetween(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double>(to - from).count();
}

std::vector<ProcessUsage> UsageOf(const std::vector<std::unique_ptr<ChildProgram>>& children) {
    std::vector<ProcessUsage> usage;
    for (const auto& child : children) {
        usage.push_back(ReadProcessUsage(child->Pid()));
    }
    return usage;
}

} // namespace

QuietResult MeasureQuietCost(const std::vector<std::unique_ptr<StreamReader>>& readers,
                             const std::vector<std::string_view>& frames, const fs::path& folder,
                             int idleSeconds) {
    QuietResult result;
    result.frames = static_cast<int>(frames.size());
    std::vector<std::unique_ptr<PtyLine>> lines;
    std::vector<std::unique_ptr<ChildProgram>> children;
    std::vector<fs::path> folders;
    for (size_t r = 0; r < readers.size(); ++r) {
        folders.push_back(folder / std::to_string(r));
        fs::create_directories(folders.back());
        lines.push_back(std::make_unique<PtyLine>());
        children.push_back(std::make_unique<ChildProgram>(
            readers[r]->Prepare(lines.back()->SlavePath(), folders.back())));
    }
    for (size_t r = 0; r < readers.size(); ++r) {
        if (!WaitUntilOpen(*children[r], lines[r]->SlavePath())) {
            result.failure = readers[r]->Name() + " did not open its line";
            return result;
        }
    }
    // Start-up is over well before this.
    std::this_thread::sleep_for(std::chrono::seconds(2));

    const auto idleStart = Clock::now();
    const std::vector<ProcessUsage> atStart = UsageOf(children);
    std::this_thread::sleep_for(std::chrono::seconds(idleSeconds));
    const auto pacedStart = Clock::now();
    const std::vector<ProcessUsage> afterIdle = UsageOf(children);

    // One frame at the start of every second; the stretch ends a second after
    // the last frame.
    const std::atomic<bool> never{false};
    for (size_t i = 0; i < frames.size(); ++i) {
        std::this_thread::sleep_until(pacedStart + std::chrono::seconds(i));
        for (const auto& line : lines) {
            line->Send(frames[i], never);
        }
    }
    std::this_thread::sleep_until(pacedStart + std::chrono::seconds(frames.size()));
    const auto pacedEnd = Clock::now();
    const std::vector<ProcessUsage> afterPaced = UsageOf(children);

    result.idleSeconds = SecondsBetween(idleStart, pacedStart);
    result.pacedSeconds = SecondsBetween(pacedStart, pacedEnd);
    for (size_t r = 0; r < readers.size(); ++r) {
        QuietCost cost;
        cost.idle = afterIdle[r] - atStart[r];
        cost.paced = afterPaced[r] - afterIdle[r];
        const bool ran = children[r]->Running();
        children[r]->Stop();
        cost.failure = readers[r]->Check(folders[r], cost.counts);
        if (!ran) {
            cost.failure = "ended during the run";
        }
        result.readers.push_back(std::move(cost));
    }
    return result;
}
