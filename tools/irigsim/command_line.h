#pragma once
// The simulator's command line.

#include "tools/irigsim/am_stream.h"
#include "tools/irigsim/device_stream.h"
#include "tools/irigsim/timing_model.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The text stream's outputs, and the AM signal's: a WAV file (--am), a sound card (--am-device).
enum class EOutputKind { Pty, Port, Stdout, AmFile, AmDevice };

struct SimOptions {
    EOutputKind output = EOutputKind::Pty;
    std::string linkPath; // --link, only with --pty
    std::string portPath; // --port
    std::string amTarget; // --am FILE or --am-device NAME
    bool fast = false;
    bool lineRate = false;           // --line-rate: back to back, at 960 characters a second
    std::optional<int64_t> frames;   // empty: run until stopped; skipped frames count
    std::optional<int64_t> startUtc; // empty: the system clock
    ControlFields control;
    DeviceFaults device;
    LineFaults faults;
    TimingModel timing; // when the bytes go out without --fast; never what they are
    AmOptions am;       // the AM signal
};

struct ParsedCommandLine {
    bool showHelp = false;
    std::string error; // not empty: bad usage, the message to show
    SimOptions options;
};

ParsedCommandLine ParseCommandLine(const std::vector<std::string>& args);

std::string UsageText();
