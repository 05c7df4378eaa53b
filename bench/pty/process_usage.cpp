#include "bench/pty/process_usage.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <time.h>
#include <unistd.h>

namespace {

std::string ReadText(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

double StatCpuSeconds(const std::filesystem::path& proc) {
    // The command name may hold spaces and parentheses: fields count from the last ')'.
    const std::string stat = ReadText(proc / "stat");
    const size_t close = stat.rfind(')');
    if (close == std::string::npos) {
        return 0;
    }
    std::istringstream fields(stat.substr(close + 2));
    std::string field;
    unsigned long long utime = 0, stime = 0;
    // After the name: state is field 3, utime field 14, stime field 15.
    for (int number = 3; number <= 15 && fields >> field; ++number) {
        if (number == 14) {
            utime = std::stoull(field);
        } else if (number == 15) {
            stime = std::stoull(field);
        }
    }
    return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

uint64_t StatusValue(const std::string& status, const std::string& key) {
    // Matched from a line start: "voluntary_..." is also the tail of "nonvoluntary_...".
    const std::string label = "\n" + key + ":";
    const size_t at = status.find(label);
    return at == std::string::npos ? 0 : std::stoull(status.substr(at + label.size()));
}

} // namespace

ProcessUsage ReadProcessUsage(pid_t pid) {
    const std::filesystem::path proc = "/proc/" + std::to_string(pid);
    ProcessUsage usage;
    usage.cpuSeconds = StatCpuSeconds(proc);
    clockid_t clock{};
    timespec run{};
    if (clock_getcpuclockid(pid, &clock) == 0 && clock_gettime(clock, &run) == 0) {
        usage.runSeconds =
            static_cast<double>(run.tv_sec) + static_cast<double>(run.tv_nsec) * 1e-9;
    }
    std::error_code ec;
    for (const auto& task : std::filesystem::directory_iterator(proc / "task", ec)) {
        const std::string status = ReadText(task.path() / "status");
        usage.contextSwitches += StatusValue(status, "voluntary_ctxt_switches") +
                                 StatusValue(status, "nonvoluntary_ctxt_switches");
    }
    return usage;
}

uint64_t PeakResidentBytes(pid_t pid) {
    const std::string status = ReadText("/proc/" + std::to_string(pid) + "/status");
    return StatusValue(status, "VmHWM") * 1024;
}

ProcessUsage operator-(const ProcessUsage& later, const ProcessUsage& earlier) {
    // A thread that ended in between takes its switches along; never below zero.
    const uint64_t switches = later.contextSwitches > earlier.contextSwitches
                                  ? later.contextSwitches - earlier.contextSwitches
                                  : 0;
    return {later.cpuSeconds - earlier.cpuSeconds, later.runSeconds - earlier.runSeconds, switches};
}
