#include "support/simulator_on_pty.h"

#include <chrono>
#include <csignal>
#include <stdexcept>

namespace {

std::vector<std::string> CommandLine(const std::filesystem::path& link,
                                     const std::vector<std::string>& options) {
    std::vector<std::string> command{SimulatorProgram(), "--pty", "--link", link.string()};
    command.insert(command.end(), options.begin(), options.end());
    return command;
}

} // namespace

const std::string& SimulatorProgram() {
    static const std::string path = IRIGSIM_PATH;
    return path;
}

SimulatorOnPty::SimulatorOnPty(std::filesystem::path link, const std::vector<std::string>& options)
    : link_(std::move(link)), process_(CommandLine(link_, options), ChildStderr::Inherit),
      devicePath_(process_.ReadStdoutLine()) {
    if (devicePath_.empty()) {
        throw std::runtime_error("irigsim printed no pseudo-terminal for " + link_.string());
    }
}

SimulatorOnPty::~SimulatorOnPty() {
    if (!process_.Finished()) {
        process_.Signal(SIGTERM);
        // A simulator that does not stop is killed when its process goes.
        process_.Wait(std::chrono::seconds(5));
    }
}
