// irigcheck given a file that is no regular file: a FIFO would block its open
// for ever, a device such as /dev/zero would be read without end. Each is
// refused at once with exit 2, before anything is written; the null device
// still reads as an empty file.

#include "live_recording.h"
#include "run_irigcheck.h"
#include "support/test_files.h"
#include "tools/irigcheck/health_log_reader.h"

#include <gtest/gtest.h>
#include <optional>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// A socket file bound in the folder, for as long as the object lives.
class BoundSocket {
public:
    explicit BoundSocket(const fs::path& path) : fd_(::socket(AF_UNIX, SOCK_STREAM, 0)) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const std::string name = path.string();
        if (fd_ < 0 || name.size() >= sizeof address.sun_path) {
            return;
        }
        name.copy(address.sun_path, name.size());
        bound_ = ::bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    }
    ~BoundSocket() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    BoundSocket(const BoundSocket&) = delete;
    BoundSocket& operator=(const BoundSocket&) = delete;
    bool Bound() const { return bound_; }

private:
    int fd_;
    bool bound_ = false;
};

// A block device of this machine, where it has one that can be named.
std::optional<std::string> SomeBlockDevice() {
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator("/dev", ec)) {
        if (entry.is_block_file(ec)) {
            return entry.path().string();
        }
    }
    return std::nullopt;
}

class SpecialFiles : public ::testing::Test {
protected:
    void SetUp() override {
        live.Play("2024-12-31T23:59:58Z", 2);
        live.Stop();
        log = live.RawLogs().at(0).string();
    }

    TLiveRecording live{{2024, 12, 31, 23, 50, 0, 0}};
    std::string log;
};

TEST_F(SpecialFiles, AreRefusedAtOnceWithExitTwo) {
    const std::string fifo = (live.Dir() / "fifo.txt").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string linkToFifo = (live.Dir() / "link.txt").string();
    fs::create_symlink(fifo, linkToFifo);
    const std::string socket = (live.Dir() / "socket.txt").string();
    const BoundSocket bound(socket);
    ASSERT_TRUE(bound.Bound());
    const std::string out = (live.Dir() / "out.csv").string();

    const std::string isFifo = "is a FIFO, not a regular file\n";
    const std::string isDevice = "is a device, not a regular file\n";
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    std::vector<Case> cases = {
        {{fifo}, "cannot read '" + fifo + "': " + isFifo},
        {{linkToFifo}, "cannot read '" + linkToFifo + "': " + isFifo},
        {{"--csv", out, log, fifo}, "cannot read '" + fifo + "': " + isFifo},
        {{"/dev/zero"}, "cannot read '/dev/zero': " + isDevice},
        {{socket}, "cannot read '" + socket + "': is a socket, not a regular file\n"},
    };
    if (const auto block = SomeBlockDevice()) {
        cases.push_back({{*block}, "cannot read '" + *block + "': " + isDevice});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.back());
        const ChildResult run = RunIrigcheck(c.args);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_EQ(run.err, "irigcheck: " + c.message);
        EXPECT_EQ(run.out, "");
        EXPECT_FALSE(fs::exists(out));
    }
}

// The health log is looked for beside each raw log; a FIFO of its name is no
// health log, and the frames' own times serve, as when there is none.
TEST_F(SpecialFiles, AFifoNamedAsTheHealthLogIsNoHealthLog) {
    const fs::path health = HealthLogBeside(log);
    fs::remove(health);
    const ChildResult without = RunIrigcheck({log});
    ASSERT_EQ(::mkfifo(health.c_str(), 0600), 0);
    const ChildResult withFifo = RunIrigcheck({log});
    EXPECT_EQ(withFifo.exitCode, without.exitCode) << withFifo.err;
    EXPECT_EQ(withFifo.err, without.err);
    EXPECT_EQ(withFifo.out, without.out);
    EXPECT_NE(withFifo.out.find("Raw logs: 1 file"), std::string::npos) << withFifo.out;
}

} // namespace
