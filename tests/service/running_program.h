#pragma once
// A program under test running in the background, its standard output and
// error going to files that the test reads while it runs, standard input from
// /dev/null. Every wait has a safety limit so a broken program fails the test
// instead of hanging it; the limits are not assertions of speed.

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

class TRunningProgram {
public:
    // `outputs` is the folder for the two files (named after the program and
    // a number, so that several runs may share it).
    TRunningProgram(const std::vector<std::string>& args, const std::filesystem::path& outputs);
    // Kills a program that still runs.
    ~TRunningProgram();

    TRunningProgram(const TRunningProgram&) = delete;
    TRunningProgram& operator=(const TRunningProgram&) = delete;

    pid_t Pid() const { return pid_; }
    void Signal(int signal) const;

    std::string Out() const;
    std::string Err() const;
    // How often `text` stands in the standard error so far.
    int CountInErr(const std::string& text) const;
    // Waits until standard error holds `text` at least `times` times.
    bool WaitForErr(const std::string& text, int times = 1,
                    std::chrono::milliseconds limit = std::chrono::seconds(20)) const;

    // The exit status; -1 when the program did not exit normally within the limit.
    int Wait(std::chrono::milliseconds limit = std::chrono::seconds(30));
    bool Running();

    // Processor time the program has used so far (user and system).
    std::chrono::milliseconds CpuTime() const;

private:
    pid_t pid_ = 0;
    int exitStatus_ = -1;
    std::filesystem::path out_;
    std::filesystem::path err_;
};

// Waits until the condition holds; false when the time is up.
bool WaitUntil(const std::function<bool()>& condition,
               std::chrono::milliseconds limit = std::chrono::seconds(20));
