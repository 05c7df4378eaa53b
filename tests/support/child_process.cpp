#include "support/child_process.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace {

ssize_t ReadSome(int fd, char* buffer, size_t size) {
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

std::string ReadAll(int fd) {
    std::string all;
    if (fd < 0) {
        return all;
    }
    char buffer[4096];
    ssize_t n = 0;
    while ((n = ReadSome(fd, buffer, sizeof buffer)) > 0) {
        all.append(buffer, static_cast<size_t>(n));
    }
    return all;
}

} // namespace

ChildProcess::ChildProcess(const std::vector<std::string>& args, ChildStderr stderrTo) {
    int out[2];
    int err[2] = {-1, -1};
    if (pipe2(out, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe2 failed");
    }
    if (stderrTo == ChildStderr::Pipe && pipe2(err, O_CLOEXEC) != 0) {
        close(out[0]);
        close(out[1]);
        throw std::runtime_error("pipe2 failed");
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    if (err[1] >= 0) {
        posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
    }
    std::vector<char*> argv;
    for (const std::string& arg : args) {
        argv.push_back(const_cast<char*>(arg.c_str()));
    }
    argv.push_back(nullptr);
    const int rc = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    if (err[1] >= 0) {
        close(err[1]);
    }
    out_ = out[0];
    err_ = err[0];
    if (rc != 0) {
        pid_ = 0;
        close(out_);
        if (err_ >= 0) {
            close(err_);
        }
        throw std::runtime_error("posix_spawn failed for " + args[0]);
    }
}

ChildProcess::~ChildProcess() {
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    close(out_);
    if (err_ >= 0) {
        close(err_);
    }
}

std::string ChildProcess::ReadStdoutLine() {
    std::string line;
    char c = 0;
    while (ReadSome(out_, &c, 1) == 1 && c != '\n') {
        line += c;
    }
    return line;
}

std::string ChildProcess::ReadAllStdout() {
    return ReadAll(out_);
}

std::string ChildProcess::ReadAllStderr() {
    return ReadAll(err_);
}

void ChildProcess::Signal(int signal) {
    if (pid_ > 0) {
        kill(pid_, signal);
    }
}

bool ChildProcess::Reap() {
    if (pid_ <= 0) {
        return true;
    }
    int status = 0;
    const pid_t reaped = waitpid(pid_, &status, WNOHANG);
    if (reaped == 0 || (reaped < 0 && errno == EINTR)) {
        return false;
    }
    // Gone without a status to take (reaped elsewhere): not a normal exit.
    exitCode_ = reaped == pid_ && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    pid_ = 0;
    return true;
}

bool ChildProcess::Finished() {
    return Reap();
}

int ChildProcess::Wait(std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!Reap()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return exitCode_;
}

ChildResult RunToEnd(const std::vector<std::string>& args) {
    ChildProcess child(args);
    ChildResult result;
    result.out = child.ReadAllStdout();
    result.err = child.ReadAllStderr();
    result.exitCode = child.Wait();
    return result;
}
