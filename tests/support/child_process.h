#pragma once
// Runs the simulator as a child process with its standard output and error on
// pipes. Every wait has a generous safety limit so a broken child fails the test
// instead of hanging it; the limits are not assertions of speed.

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

inline constexpr std::chrono::seconds kChildSafetyLimit{30};

class ChildProcess {
public:
    explicit ChildProcess(const std::vector<std::string>& args) {
        int out[2];
        int err[2];
        if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) {
            throw std::runtime_error("pipe2 failed");
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
        std::vector<char*> argv;
        for (const std::string& arg : args) {
            argv.push_back(const_cast<char*>(arg.c_str()));
        }
        argv.push_back(nullptr);
        const int rc = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(out[1]);
        close(err[1]);
        out_ = out[0];
        err_ = err[0];
        if (rc != 0) {
            throw std::runtime_error("posix_spawn failed for " + args[0]);
        }
    }

    ~ChildProcess() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        close(out_);
        close(err_);
    }

    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // One line of standard output, without its line end; empty at end of output.
    std::string ReadStdoutLine() {
        std::string line;
        char c = 0;
        while (ReadSome(out_, &c, 1) == 1 && c != '\n') {
            line += c;
        }
        return line;
    }

    std::string ReadAllStdout() { return ReadAll(out_); }
    std::string ReadAllStderr() { return ReadAll(err_); }

    void Signal(int signal) { kill(pid_, signal); }

    // The exit status, or -1 when the child did not exit normally within the limit.
    int Wait() {
        const auto limit = std::chrono::steady_clock::now() + kChildSafetyLimit;
        int status = 0;
        while (waitpid(pid_, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > limit) {
                return -1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        pid_ = 0;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    static ssize_t ReadSome(int fd, char* buffer, size_t size) {
        pollfd p{fd, POLLIN, 0};
        const int timeoutMs = static_cast<int>(
            std::chrono::duration_cast<std::chrono::milliseconds>(kChildSafetyLimit).count());
        if (poll(&p, 1, timeoutMs) <= 0) {
            return -1;
        }
        ssize_t n = 0;
        do {
            n = read(fd, buffer, size);
        } while (n < 0 && errno == EINTR);
        return n;
    }

    static std::string ReadAll(int fd) {
        std::string all;
        char buffer[4096];
        ssize_t n = 0;
        while ((n = ReadSome(fd, buffer, sizeof buffer)) > 0) {
            all.append(buffer, static_cast<size_t>(n));
        }
        return all;
    }

    pid_t pid_ = 0;
    int out_ = -1;
    int err_ = -1;
};

struct ChildResult {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Runs to the end. Standard error is read after standard output, so a child must
// not write more than a pipe holds to standard error (the simulator writes a line).
inline ChildResult RunToEnd(const std::vector<std::string>& args) {
    ChildProcess child(args);
    ChildResult result;
    result.out = child.ReadAllStdout();
    result.err = child.ReadAllStderr();
    result.exitCode = child.Wait();
    return result;
}
