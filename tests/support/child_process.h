#pragma once
// Runs a program as a child process with its standard output (and, unless it
// should reach the test's own output, its standard error) on pipes. Every wait
// has a generous safety limit so a broken child fails the test instead of
// hanging it; the limits are not assertions of speed.

#include <chrono>
#include <string>
#include <sys/types.h>
#include <vector>

inline constexpr std::chrono::seconds kChildSafetyLimit{30};

// Where the child's standard error goes.
enum class ChildStderr { Pipe, Inherit };

class ChildProcess {
public:
    explicit ChildProcess(const std::vector<std::string>& args,
                          ChildStderr stderrTo = ChildStderr::Pipe);
    // Kills a child that is still running.
    ~ChildProcess();

    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // One line of standard output, without its line end; empty at end of output.
    std::string ReadStdoutLine();

    std::string ReadAllStdout();
    // Empty when standard error is inherited.
    std::string ReadAllStderr();

    void Signal(int signal);

    // Whether the child has ended, without waiting for it.
    bool Finished();

    // The exit status, or -1 when the child did not exit normally within the limit.
    int Wait(std::chrono::milliseconds limit = kChildSafetyLimit);

private:
    // Takes the child's status when it has ended; true once it has.
    bool Reap();

    pid_t pid_ = 0;
    int out_ = -1;
    int err_ = -1;
    int exitCode_ = -1;
};

struct ChildResult {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Runs to the end. Standard error is read after standard output, so a child must
// not write more than a pipe holds to standard error (the simulator writes a line).
ChildResult RunToEnd(const std::vector<std::string>& args);
