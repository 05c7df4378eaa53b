#pragma once
// What a running program has cost so far, read from /proc.

#include <cstdint>
#include <sys/types.h>

struct ProcessUsage {
    // User plus system time from /proc/PID/stat, in whole clock ticks (10 ms as a rule).
    double cpuSeconds = 0;
    // The same cost from the process's CPU-time clock, to the nanosecond: the
    // tick figure above is too coarse for a quiet program.
    double runSeconds = 0;
    // Voluntary plus involuntary context switches of every thread alive at the
    // reading: each one is a wake-up or a preemption.
    uint64_t contextSwitches = 0;
};

ProcessUsage ReadProcessUsage(pid_t pid); // zeros for a program that is gone

// The most memory the program has had resident so far (VmHWM), in bytes; 0
// for a program that is gone.
uint64_t PeakResidentBytes(pid_t pid);

ProcessUsage operator-(const ProcessUsage& later, const ProcessUsage& earlier);
