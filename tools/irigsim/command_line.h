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

struct TSimOptions {
    EOutputKind Output = EOutputKind::Pty;
    std::string LinkPath; // --link, only with --pty
    std::string PortPath; // --port
    std::string AmTarget; // --am FILE or --am-device NAME
    bool Fast = false;
    bool LineRate = false;           // --line-rate: back to back, at 960 characters a second
    std::optional<int64_t> Frames;   // empty: run until stopped; skipped frames count
    std::optional<int64_t> StartUtc; // empty: the system clock
    TControlFields Control;
    TDeviceFaults Device;
    TLineFaults Faults;
    TTimingModel Timing; // when the bytes go out without --fast; never what they are
    TAmOptions Am;       // the AM signal
};

struct TParsedCommandLine {
    bool ShowHelp = false;
    std::string Error; // not empty: bad usage, the message to show
    TSimOptions Options;
};

TParsedCommandLine ParseCommandLine(const std::vector<std::string>& args);

std::string UsageText();
