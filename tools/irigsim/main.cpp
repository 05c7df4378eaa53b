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

std::unique_ptr<TOutputSink> OpenOutput(const TSimOptions& options, std::string& error) {
    switch (options.Output) {
    case EOutputKind::Pty: {
        auto pty = TPtyOutput::Create(options.LinkPath, error);
        if (pty) {
            // The first line tells scripts and tests where to connect.
            std::cout << pty->SlavePath() << std::endl;
        }
        return pty;
    }
    case EOutputKind::Port:
        return TSerialOutput::Open(options.PortPath, error);
    case EOutputKind::Stdout:
        return std::make_unique<TStdoutOutput>();
    case EOutputKind::AmFile:
    case EOutputKind::AmDevice:
        break;
    }
    return nullptr;
}

} // namespace

int main(int argc, char** argv) {
    const TParsedCommandLine parsed =
        ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    if (parsed.ShowHelp) {
        std::cout << UsageText();
        return 0;
    }
    if (!parsed.Error.empty()) {
        std::cerr << "irigsim: " << parsed.Error << "\nTry 'irigsim --help' for more.\n";
        return 2;
    }
    InstallStopHandlers();
    if (parsed.Options.Output == EOutputKind::AmFile) {
        return RunAmFile(parsed.Options);
    }
    if (parsed.Options.Output == EOutputKind::AmDevice) {
        return RunAmDevice(parsed.Options);
    }
    std::string error;
    const std::unique_ptr<TOutputSink> output = OpenOutput(parsed.Options, error);
    if (!output) {
        std::cerr << "irigsim: " << error << '\n';
        return 1;
    }
    return RunSimulation(parsed.Options, *output);
}
