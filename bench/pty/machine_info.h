#pragma once
// A line about the machine a figure was taken on.

#include <string>

// e.g. "2 CPUs, AMD EPYC, load average 0.36 0.16 0.06"
std::string DescribeMachine();

// The load averages over 1, 5 and 15 minutes: "0.36 0.16 0.06".
std::string LoadAverage();
