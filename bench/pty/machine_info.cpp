#include "bench/pty/machine_info.h"

#include <fstream>
#include <unistd.h>

namespace {

std::string CpuModel() {
    std::ifstream cpuinfo("/proc/cpuinfo");
    for (std::string line; std::getline(cpuinfo, line);) {
        if (line.starts_with("model name")) {
            const size_t colon = line.find(':');
            return colon == std::string::npos ? line : line.substr(colon + 2);
        }
    }
    return "unknown CPU";
}

} // namespace

std::string LoadAverage() {
    std::ifstream loadavg("/proc/loadavg");
    std::string one, five, fifteen;
    loadavg >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}

std::string DescribeMachine() {
    return std::to_string(sysconf(_SC_NPROCESSORS_ONLN)) + " CPUs, " + CpuModel() +
           ", load average " + LoadAverage();
}
