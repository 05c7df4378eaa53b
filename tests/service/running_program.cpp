#include "running_program.h"

#include "support/test_files.h"

#include <atomic>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace {

std::atomic<int> runs{0};

} // namespace

TRunningProgram::TRunningProgram(const std::vector<std::string>& args,
                                 const std::filesystem::path& outputs) {
    const std::string stem =
        std::filesystem::path(args.at(0)).filename().string() + "-" + std::to_string(++runs);
    out_ = outputs / (stem + ".out");
    err_ = outputs / (stem + ".err");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out_.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err_.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<char*> argv;
    for (const std::string& arg : args) {
        argv.push_back(const_cast<char*>(arg.c_str()));
    }
    argv.push_back(nullptr);
    const int rc = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        pid_ = 0;
        throw std::runtime_error("posix_spawn failed for " + args[0]);
    }
}

TRunningProgram::~TRunningProgram() {
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
}

void TRunningProgram::Signal(int signal) const {
    if (pid_ > 0) {
        ::kill(pid_, signal);
    }
}

std::string TRunningProgram::Out() const {
    return ReadFile(out_);
}

std::string TRunningProgram::Err() const {
    return ReadFile(err_);
}

int TRunningProgram::CountInErr(const std::string& text) const {
    const std::string err = Err();
    int count = 0;
    for (size_t at = err.find(text); at != std::string::npos; at = err.find(text, at + 1)) {
        ++count;
    }
    return count;
}

bool TRunningProgram::WaitForErr(const std::string& text, int times,
                                 std::chrono::milliseconds limit) const {
    return WaitUntil([&] { return CountInErr(text) >= times; }, limit);
}

bool TRunningProgram::Running() {
    if (pid_ <= 0) {
        return false;
    }
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = 0;
        exitStatus_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return false;
    }
    return true;
}

int TRunningProgram::Wait(std::chrono::milliseconds limit) {
    WaitUntil([this] { return !Running(); }, limit);
    return pid_ == 0 ? exitStatus_ : -1;
}

std::chrono::milliseconds TRunningProgram::CpuTime() const {
    std::ifstream stat("/proc/" + std::to_string(pid_) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // Fields after the command name in parentheses: state is field 3, utime 14, stime 15.
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    long long ticks = 0;
    for (int number = 3; number <= 15 && fields >> field; ++number) {
        if (number >= 14) {
            ticks += std::stoll(field);
        }
    }
    return std::chrono::milliseconds(ticks * 1000 / sysconf(_SC_CLK_TCK));
}

bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}
