// irigmond whose standard error is a pipe nobody reads any more (the reader
// of `irigmond 2>&1 | head -1` has gone): its lines are lost, but it keeps
// logging, and stops cleanly on SIGTERM.

#include "irigmond_fixture.h"
#include "support/simulator_on_pty.h"

#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

// irigmond started with its standard error the write end of a pipe whose read
// end is closed at once. SIGPIPE is set back to its default in the child, so
// that a test runner that ignores it cannot hide the fault.
class IrigmondWithoutReader {
public:
    explicit IrigmondWithoutReader(const std::vector<std::string>& args) {
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC) != 0) {
            throw std::runtime_error("pipe2 failed");
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_adddup2(&actions, ends[1], STDERR_FILENO);
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        sigset_t defaults;
        sigemptyset(&defaults);
        sigaddset(&defaults, SIGPIPE);
        posix_spawnattr_setsigdefault(&attributes, &defaults);
        sigset_t none;
        sigemptyset(&none);
        posix_spawnattr_setsigmask(&attributes, &none);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
        std::vector<char*> argv;
        for (const std::string& arg : args) {
            argv.push_back(const_cast<char*>(arg.c_str()));
        }
        argv.push_back(nullptr);
        const int rc = posix_spawn(&pid_, argv[0], &actions, &attributes, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
        ::close(ends[0]);
        ::close(ends[1]);
        if (rc != 0) {
            pid_ = 0;
            throw std::runtime_error("posix_spawn failed for " + args.at(0));
        }
    }
    ~IrigmondWithoutReader() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    IrigmondWithoutReader(const IrigmondWithoutReader&) = delete;
    IrigmondWithoutReader& operator=(const IrigmondWithoutReader&) = delete;

    bool Running() {
        int status = 0;
        if (pid_ > 0 && ::waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = 0;
            status_ = status;
        }
        return pid_ > 0;
    }
    void Signal(int signal) const { ::kill(pid_, signal); }
    // How it ended: "exit N" or "signal N"; empty while it runs.
    std::string Ending() const {
        if (pid_ > 0) {
            return "";
        }
        return WIFEXITED(status_) ? "exit " + std::to_string(WEXITSTATUS(status_))
                                  : "signal " + std::to_string(WTERMSIG(status_));
    }

private:
    pid_t pid_ = 0;
    int status_ = 0;
};

using IrigmondGoneStderr = IrigmondTest;

TEST_F(IrigmondGoneStderr, KeepsLoggingAndStopsCleanly) {
    WriteSettings();
    SimulatorOnPty sim(Link(), {});
    IrigmondWithoutReader irigmond({kIrigmond, "--settings", Settings().string()});

    // Its first lines (start, port opened, frames arrive) find no reader.
    WaitUntil([&] { return !irigmond.Running() || CsvRecords().size() >= 2; });
    ASSERT_TRUE(irigmond.Running())
        << irigmond.Ending() << " with " << CsvRecords().size() << " records";
    const size_t records = CsvRecords().size();
    ASSERT_TRUE(WaitUntil([&] { return !irigmond.Running() || CsvRecords().size() > records; }));
    ASSERT_TRUE(irigmond.Running()) << irigmond.Ending();

    irigmond.Signal(SIGTERM);
    ASSERT_TRUE(WaitUntil([&] { return !irigmond.Running(); }, std::chrono::seconds(30)));
    EXPECT_EQ(irigmond.Ending(), "exit 0");
    EXPECT_GT(CsvRecords().size(), records);
    EXPECT_TRUE(Consecutive(CsvRecords()));
}

} // namespace
