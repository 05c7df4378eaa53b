#pragma once
// A program the bench starts and watches: its output goes to files, and it is
// stopped with SIGTERM (SIGKILL when it does not end within a few seconds) when
// the object goes away.

#include <string>
#include <sys/types.h>
#include <vector>

struct ChildLaunch {
    std::vector<std::string> args;        // args[0] is looked up in PATH when it has no '/'
    std::vector<std::string> environment; // "NAME=value" entries added to the bench's own
    std::string stdoutPath = "/dev/null";
    std::string stderrPath = "/dev/null";
    std::string workingDirectory; // empty: the bench's own
};

class ChildProgram {
public:
    explicit ChildProgram(const ChildLaunch& launch); // throws std::runtime_error
    ~ChildProgram();
    ChildProgram(const ChildProgram&) = delete;
    ChildProgram& operator=(const ChildProgram&) = delete;

    pid_t Pid() const { return pid_; }
    bool Running();
    // The exit code once ended (-1 for a signal); waits for the end.
    int Wait();
    // True when the program has `path` open (e.g. the pseudo-terminal's slave).
    bool HasOpen(const std::string& path) const;
    void Stop();

private:
    pid_t pid_ = -1;
    bool ended_ = false;
    int status_ = 0;
};
