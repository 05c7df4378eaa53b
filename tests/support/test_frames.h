#pragma once
// The frames the suites and the benchmarks send: the worked example frame, and
// the simulator's stream over a year end.

#include "tools/irigsim/device_stream.h"

#include <cstdint>
#include <string>

// The frame text of the worked example: 12:34:56, day 028, year 18, DST and a
// negative offset of 5 hours, parity 1, SBS 45296. Markers P1..P9 and the end
// marker at bits 9, 19, ... 99; bits 1 to 98 otherwise. As the device sends it:
inline const std::string WorkedExampleFrame = "01100101M"
                                              "001001100M"
                                              "010001000M"
                                              "000100100M"
                                              "000000000M"
                                              "000101000M"
                                              "000111010M"
                                              "000001000M"
                                              "000011110M"
                                              "000110100M";
// The same text as the decoder takes it.
inline const std::u16string WorkedFrameText(WorkedExampleFrame.begin(), WorkedExampleFrame.end());

// The first frame of the simulator's runs: 2024-12-31T23:59:00Z, a minute
// before a year end that a longer run crosses.
inline constexpr int64_t FirstFrameUtc = 1735689540;

// "YYYY-MM-DDTHH:MM:SSZ", as the simulator's --start takes a time.
std::string UtcText(int64_t utcSeconds);

// What the simulator sends for `frames` frames, one a second from `firstUtc` on.
std::string SimulatorStream(int64_t firstUtc, int frames, const TControlFields& control = {},
                            const TLineFaults& faults = {}, const TDeviceFaults& device = {});
