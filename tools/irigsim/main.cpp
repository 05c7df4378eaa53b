// irigsim: simulates an IRIG-B time-code decoder device on a pseudo-terminal,
// a serial device or standard output, or an AM IRIG-B generator into a WAV
// file or a sound card. See UsageText() for the command line.

#include "tools/irigsim/command_line.h"
#include "tools/irigsim/pty_output.h"
#include "tools/irigsim/run_am.h"
#include "tools/irigsim/run_simulation.h"
#include "tools/irigsim/serial_output.h"
#include "tools/irigsim/stop_request.h"

#include <iostream>
#include <memory>

namespace {

std::unique_ptr<OutputSink> OpenOutput(const SimOptions& options, std::string& error) {
    switch (options.output) {
    case EOutputKind::Pty: {
        auto pty = PtyOutput::Create(options.linkPath, error);
        if (pty) {
            // The first line tells scripts and tests where to connect.
            std::cout << pty->SlavePath() << std::endl;
        }
        return pty;
    }
    case EOutputKind::Port:
        return SerialOutput::Open(options.portPath, error);
    case EOutputKind::Stdout:
        return std::make_unique<StdoutOutput>();
    case EOutputKind::AmFile:
    case EOutputKind::AmDevice:
        break;
    }
    return nullptr;
}

} // namespace

int main(int argc, char** argv) {
    const ParsedCommandLine parsed =
        ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    if (parsed.showHelp) {
        std::cout << UsageText();
        return 0;
    }
    if (!parsed.error.empty()) {
        std::cerr << "irigsim: " << parsed.error << "\nTry 'irigsim --help' for more.\n";
        return 2;
    }
    InstallStopHandlers();
    if (parsed.options.output == EOutputKind::AmFile) {
        return RunAmFile(parsed.options);
    }
    if (parsed.options.output == EOutputKind::AmDevice) {
        return RunAmDevice(parsed.options);
    }
    std::string error;
    const std::unique_ptr<OutputSink> output = OpenOutput(parsed.options, error);
    if (!output) {
        std::cerr << "irigsim: " << error << '\n';
        return 1;
    }
    return RunSimulation(parsed.options, *output);
}
