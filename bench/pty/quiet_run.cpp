#include "bench/pty/quiet_run.h"

#include "bench/pty/child_program.h"
#include "bench/pty/expected_logs.h"
#include "bench/pty/frame_records.h"
#include "bench/pty/log_folder.h"
#include "bench/pty/monitor_install.h"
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

} // namespace

QuietResult MeasureQuietCost(const fs::path& monitorExecutable,
                             const std::vector<std::string_view>& frames, const fs::path& folder,
                             int idleSeconds) {
    QuietResult result;
    result.frames = static_cast<int>(frames.size());
    const fs::path monitorFolder = folder / "irigmon";
    const fs::path catFolder = folder / "cat";
    fs::create_directories(catFolder);

    PtyLine monitorLine;
    PtyLine catLine;
    ChildProgram monitor(InstallMonitor(monitorExecutable, monitorFolder, monitorLine.SlavePath()));
    ChildLaunch catLaunch;
    catLaunch.args = {"cat", catLine.SlavePath()};
    catLaunch.stdoutPath = (catFolder / "out.bin").string();
    ChildProgram cat(catLaunch);
    if (!WaitUntilOpen(monitor, monitorLine.SlavePath()) ||
        !WaitUntilOpen(cat, catLine.SlavePath())) {
        result.failure = "a reader did not open its line";
        return result;
    }
    // Start-up is over well before this.
    std::this_thread::sleep_for(std::chrono::seconds(2));

    const auto idleStart = Clock::now();
    const ProcessUsage monitorStart = ReadProcessUsage(monitor.Pid());
    const ProcessUsage catStart = ReadProcessUsage(cat.Pid());
    std::this_thread::sleep_for(std::chrono::seconds(idleSeconds));
    const auto pacedStart = Clock::now();
    const ProcessUsage monitorIdle = ReadProcessUsage(monitor.Pid());
    const ProcessUsage catIdle = ReadProcessUsage(cat.Pid());

    // One frame at the start of every second, in one write each, as the
    // simulator sends them; the stretch ends a second after the last frame.
    const std::atomic<bool> never{false};
    std::string written;
    for (size_t i = 0; i < frames.size(); ++i) {
        std::this_thread::sleep_until(pacedStart + std::chrono::seconds(i));
        monitorLine.Send(frames[i], never);
        catLine.Send(frames[i], never);
        written += frames[i];
    }
    std::this_thread::sleep_until(pacedStart + std::chrono::seconds(frames.size()));
    const auto pacedEnd = Clock::now();
    const ProcessUsage monitorPaced = ReadProcessUsage(monitor.Pid());
    const ProcessUsage catPaced = ReadProcessUsage(cat.Pid());

    result.idleSeconds = SecondsBetween(idleStart, pacedStart);
    result.pacedSeconds = SecondsBetween(pacedStart, pacedEnd);
    result.monitor = {monitorIdle - monitorStart, monitorPaced - monitorIdle};
    result.cat = {catIdle - catStart, catPaced - catIdle};

    const bool monitorRan = monitor.Running();
    monitor.Stop();
    cat.Stop();
    const ExpectedLogs expected = ExpectedLogsFor(written);
    const fs::path logs = MonitorLogFolder(monitorFolder);
    const std::string records =
        WithoutLine(JoinedContent(logs, MonitorLogNameEnd(".csv")), CsvHeaderLine());
    const std::string raw = JoinedContent(logs, MonitorLogNameEnd(".txt"));
    result.counts = std::to_string(CountLines(records)) + " records, " +
                    std::to_string(CountLines(raw)) + " raw lines";
    if (!monitorRan) {
        result.failure = "irigmon ended during the run";
    } else if (records != expected.records || raw != expected.raw) {
        result.failure = "irigmon's logs differ from the frames sent";
    } else if (JoinedContent(catFolder, ".bin") != written) {
        result.failure = "cat's output differs from the frames sent";
    }
    return result;
}
