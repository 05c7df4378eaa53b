// The built simulator, run as a child process: standard output, a serial device,
// and its own pseudo-terminal.

#include "sim/frame_expectations.h"
#include "sim/simulated_run.h"
#include "sim/stream_receiver.h"
#include "support/pty_pair.h"
#include "support/temp_dir.h"
#include "support/test_frames.h"

#include <algorithm>
#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

const std::string kStartText = "2024-12-31T23:59:59Z";

// One read of at most `limit` bytes once something has come; empty when the
// other side hung up or the safety limit passed.
std::string ReadSome(int fd, size_t limit = 1024) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 30000) <= 0) {
        return {};
    }
    std::string bytes(std::min<size_t>(limit, 1024), '\0');
    const ssize_t n = read(fd, bytes.data(), bytes.size());
    bytes.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return bytes;
}

std::string ReadFile(int fd, size_t size) {
    std::string bytes;
    while (bytes.size() < size) {
        const std::string more = ReadSome(fd, size - bytes.size());
        if (more.empty()) {
            break;
        }
        bytes += more;
    }
    return bytes;
}

// Reads until the first boundary packet has come.
std::string ReadFirstFrame(int fd) {
    std::string bytes;
    while (bytes.find("\nM\r") == std::string::npos) {
        const std::string more = ReadSome(fd);
        if (more.empty()) {
            break;
        }
        bytes += more;
    }
    return bytes;
}

int OpenReader(const fs::path& path) {
    return open(path.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
}

TEST(IrigsimProgram, StdoutCarriesTheFramesTheCommandLineAsksFor) {
    const ChildResult run =
        RunToEnd({kIrigsim, "--stdout", "--fast", "--frames", "3", "--start", kStartText,
                  "--offset", "-3.5", "--quality", "9", "--ctq", "5", "--dst", "--leap-pending"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const TControlFields control{.LeapSecondPending = true,
                                 .Dst = true,
                                 .OffsetNegative = true,
                                 .OffsetHours = 3,
                                 .OffsetHalfHour = true,
                                 .TimeQuality = 9,
                                 .ContinuousTimeQuality = 5};
    EXPECT_EQ(run.out, ExpectedBytes(kStartText, 3, control));

    const ReceivedStream received = ReceiveStream(run.out);
    ASSERT_EQ(received.frames.size(), 3u);
    EXPECT_EQ(WithoutParity(received.frames[0]), ExpectedFrame(24, 366, 23, 59, 59, control));
    EXPECT_EQ(WithoutParity(received.frames[1]), ExpectedFrame(25, 1, 0, 0, 0, control));
    EXPECT_EQ(WithoutParity(received.frames[2]), ExpectedFrame(25, 1, 0, 0, 1, control));
    EXPECT_EQ(received.packets.back(), "M");
}

TEST(IrigsimProgram, LineFaultOptionsShapeTheStream) {
    const ChildResult run =
        RunToEnd({kIrigsim, "--stdout", "--fast", "--frames=4", "--start", kStartText, "--garbage",
                  "--nul", "--empty-packet", "--drop-boundary", "3", "--flip-bits", "0.05",
                  "--seed", "3", "--leap", "--dst-pending", "--offset", "+0.5"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const TControlFields control{.LeapSecond = true, .DstPending = true, .OffsetHalfHour = true};
    const TLineFaults faults{.LeadingGarbage = true,
                             .NulBytes = true,
                             .DropBoundaryEvery = 3,
                             .FlipRate = 0.05,
                             .Seed = 3,
                             .EmptyPacket = true};
    EXPECT_EQ(run.out, ExpectedBytes(kStartText, 4, control, faults));
}

struct BadUsageCase {
    std::vector<std::string> args;
    std::string message; // what the first line of standard error says after "irigsim: "
};

TEST(IrigsimProgram, RefusesBadUsageWithExitCodeTwo) {
    const std::string timelineHint =
        " (SECONDS:TFOM pairs such as 0:0,30:5, seconds ascending, TFOM 0..15)";
    const std::string jumpHint = " (SECONDS AT: a whole number of seconds, not 0, within 100 "
                                 "years, and a frame number AT >= 1)";
    const std::string flipHint = " (FRAME:BITS such as 5:10,21, bits of the time fields)";
    const std::string stallHint = " (SECONDS@TIME such as 5@2024-01-01T00:00:10Z, SECONDS "
                                  "1..86400, TIME in 1700..2199)";
    const std::vector<BadUsageCase> cases = {
        {{"--frames", "0"}, "bad value for --frames: '0'"},
        {{"--frames"}, "--frames needs a value"},
        {{"--frames", "3x"}, "bad value for --frames: '3x'"},
        {{"--start", "2023-02-29T00:00:00Z"}, "bad value for --start: '2023-02-29T00:00:00Z'"},
        {{"--start", "2024-01-01 00:00:00"}, "bad value for --start: '2024-01-01 00:00:00'"},
        {{"--start", "2024-01-01T24:00:00Z"}, "bad value for --start: '2024-01-01T24:00:00Z'"},
        {{"--offset", "+16"}, "bad value for --offset: '+16'"},
        {{"--offset", "3.25"}, "bad value for --offset: '3.25'"},
        {{"--offset", "+-3"}, "bad value for --offset: '+-3'"},
        {{"--quality", "16"}, "bad value for --quality: '16'"},
        {{"--ctq", "8"}, "bad value for --ctq: '8'"},
        {{"--ctq", "-1"}, "bad value for --ctq: '-1'"},
        {{"--flip-bits", "1.5"}, "bad value for --flip-bits: '1.5'"},
        {{"--drop-boundary", "0"}, "bad value for --drop-boundary: '0'"},
        {{"--seed", "x"}, "bad value for --seed: 'x'"},
        {{"--port", ""}, "bad value for --port: ''"},
        {{"--bogus"}, "unknown option --bogus"},
        {{"--fast=1"}, "unknown option --fast=1"},
        {{"--leap-second=1"}, "unknown option --leap-second=1"},
        {{"--pty", "--stdout"}, "choose one of --pty, --port and --stdout"},
        {{"--stdout", "--link", "/tmp/irigsim-link"}, "--link goes with --pty only"},
        {{"--skip", "0"}, "bad value for --skip: '0' (N >= 1)"},
        {{"--skip", "-2"}, "bad value for --skip: '-2' (N >= 1)"},
        {{"--skip"}, "--skip needs a value"},
        {{"--jump", "5"}, "--jump needs two values: SECONDS AT"},
        {{"--jump=5", "3"}, "--jump needs two values: SECONDS AT"},
        {{"--jump", "5", "0"}, "bad values for --jump: '5' '0'" + jumpHint},
        {{"--jump", "0", "3"}, "bad values for --jump: '0' '3'" + jumpHint},
        {{"--jump", "x", "3"}, "bad values for --jump: 'x' '3'" + jumpHint},
        {{"--jump", "3162240001", "3"}, "bad values for --jump: '3162240001' '3'" + jumpHint},
        {{"--quality-timeline", ""}, "bad value for --quality-timeline: ''" + timelineHint},
        {{"--quality-timeline", "0:0,30"},
         "bad value for --quality-timeline: '0:0,30'" + timelineHint},
        {{"--quality-timeline", "30:5,10:3"},
         "bad value for --quality-timeline: '30:5,10:3'" + timelineHint},
        {{"--quality-timeline", "0:1,0:2"},
         "bad value for --quality-timeline: '0:1,0:2'" + timelineHint},
        {{"--quality-timeline", "0:16"}, "bad value for --quality-timeline: '0:16'" + timelineHint},
        {{"--quality-timeline", "-1:3"}, "bad value for --quality-timeline: '-1:3'" + timelineHint},
        {{"--quality-timeline", "0:0,"}, "bad value for --quality-timeline: '0:0,'" + timelineHint},
        {{"--quality-timeline", "0:0;30:5"},
         "bad value for --quality-timeline: '0:0;30:5'" + timelineHint},
        {{"--repeat-frame", "0"}, "bad value for --repeat-frame: '0' (a frame number N >= 1)"},
        {{"--drop-frame", "-1"}, "bad value for --drop-frame: '-1' (a frame number N >= 0)"},
        {{"--flip-time", "3:9"}, "bad value for --flip-time: '3:9'" + flipHint},
        {{"--flip-time", "3:60"}, "bad value for --flip-time: '3:60'" + flipHint},
        {{"--flip-time-bad-parity", "3"}, "bad value for --flip-time-bad-parity: '3'" + flipHint},
        {{"--flip-time", "3:10,"}, "bad value for --flip-time: '3:10,'" + flipHint},
        {{"--timing", "chunked"}, "bad value for --timing: 'chunked' (whole or stream)"},
        {{"--chunk", "0"}, "bad value for --chunk: '0' (milliseconds 1..3600000)"},
        {{"--jitter", "-5"}, "bad value for --jitter: '-5' (milliseconds 0..3600000)"},
        {{"--stall", "5"}, "bad value for --stall: '5'" + stallHint},
        {{"--stall", "0@2024-01-01T00:00:00Z"},
         "bad value for --stall: '0@2024-01-01T00:00:00Z'" + stallHint},
        {{"--stall", "5@2300-01-01T00:00:00Z"},
         "bad value for --stall: '5@2300-01-01T00:00:00Z'" + stallHint},
        {{"--dst-change", "2024-03-10"},
         "bad value for --dst-change: '2024-03-10' (a UTC time such as 2024-03-31T01:00:00Z)"},
        {{"--dst-change", "2024-03-10T07:00:00Z"}, "--dst-change goes with --local only"},
        {{"--local", "--offset", "-15", "--dst"},
         "with --local and daylight saving time, --offset must be -14.5 or more"},
        {{"--start", "2300-01-01T00:00:00Z"},
         "--start before 1700 or after 2199 needs --fast or --line-rate"},
    };
    for (const BadUsageCase& c : cases) {
        std::vector<std::string> command{kIrigsim};
        command.insert(command.end(), c.args.begin(), c.args.end());
        const ChildResult run = RunToEnd(command);
        std::string shown;
        for (const std::string& arg : c.args) {
            shown += " '" + arg + "'";
        }
        SCOPED_TRACE(shown);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_TRUE(run.out.empty());
        EXPECT_EQ(run.err, "irigsim: " + c.message + "\nTry 'irigsim --help' for more.\n");
    }
}

TEST(IrigsimProgram, HelpDocumentsEveryOption) {
    const ChildResult run = RunToEnd({kIrigsim, "--help"});
    EXPECT_EQ(run.exitCode, 0);
    for (const char* option : {"--pty",           "--link",
                               "--port",          "--stdout",
                               "--fast",          "--frames",
                               "--start",         "--offset",
                               "--quality",       "--ctq",
                               "--leap-pending",  "--leap ",
                               "--dst-pending",   "--dst ",
                               "--garbage",       "--nul",
                               "--drop-boundary", "--flip-bits",
                               "--seed",          "--empty-packet",
                               "--skip",          "--jump",
                               "--leap-second",   "--odd-parity",
                               "--bad-bcd",       "--quality-timeline"}) {
        EXPECT_NE(run.out.find(option), std::string::npos) << option;
    }
    const std::vector<std::string> timingLocalTimeAndFrameFaults = {
        "--timing",
        "--delay",
        "--jitter",
        "--chunk",
        "--stall",
        "--local",
        "--dst-change ",
        "--dst-change-unannounced",
        "--drop-frame",
        "--repeat-frame",
        "--bad-parity-frame",
        "--bad-bcd-frame",
        "--flip-time ",
        "--flip-time-bad-parity",
    };
    for (const std::string& option : timingLocalTimeAndFrameFaults) {
        EXPECT_NE(run.out.find(option), std::string::npos) << option;
    }
}

TEST(IrigsimProgram, WritesToASerialDevice) {
    PtyPair line;
    ChildProcess sim(
        {kIrigsim, "--port", line.SlavePath(), "--fast", "--frames", "2", "--start", kStartText});
    const std::string expected = ExpectedBytes(kStartText, 2);
    EXPECT_EQ(ReadFile(line.MasterFd(), expected.size()), expected);
    EXPECT_EQ(sim.Wait(), 0);

    // The line keeps the settings the simulator gave it: 9600 8N1, raw, no flow control.
    const int port = open(line.SlavePath().c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(port, 0);
    termios settings{};
    ASSERT_EQ(tcgetattr(port, &settings), 0);
    close(port);
    EXPECT_EQ(cfgetospeed(&settings), static_cast<speed_t>(B9600));
    EXPECT_EQ(settings.c_cflag & (CSIZE | PARENB | CSTOPB | CRTSCTS), static_cast<tcflag_t>(CS8));
    EXPECT_EQ(settings.c_lflag & (ICANON | ECHO), 0u);
    EXPECT_EQ(settings.c_iflag & (ICRNL | IXON), 0u);

    const ChildResult missing = RunToEnd({kIrigsim, "--port", "/nonexistent/ttyIRIG", "--fast"});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_NE(missing.err.find("/nonexistent/ttyIRIG"), std::string::npos);
}

TEST(IrigsimPty, PrintsThePathKeepsTheLinkAndDeliversEveryByte) {
    TempDir dir;
    const fs::path link = dir / "irig-tty";
    SimulatorOnPty sim(
        link, {"--fast", "--frames", "3", "--start", kStartText, "--garbage", "--empty-packet"});
    const std::string& path = sim.DevicePath();
    ASSERT_TRUE(path.starts_with("/dev/pts/")) << path;
    EXPECT_EQ(fs::read_symlink(link), path);

    const int reader = OpenReader(link);
    ASSERT_GE(reader, 0);
    const std::string expected =
        ExpectedBytes(kStartText, 3, {}, {.LeadingGarbage = true, .EmptyPacket = true});
    EXPECT_EQ(ReadFile(reader, expected.size()), expected);
    EXPECT_EQ(sim.Wait(), 0);
    EXPECT_FALSE(fs::exists(fs::symlink_status(link)));
    close(reader);
}

TEST(IrigsimPty, SendsClockFramesOncePerSecondUntilStopped) {
    TempDir dir;
    const fs::path link = dir / "irig-tty";
    ChildProcess sim({kIrigsim, "--link", link.string()});
    ASSERT_TRUE(sim.ReadStdoutLine().starts_with("/dev/pts/"));

    const int reader = OpenReader(link);
    ASSERT_GE(reader, 0);
    // The time comes from the system clock, so only its consistency is checked.
    const ReceivedStream received = ReceiveStream(ReadFirstFrame(reader));
    ASSERT_EQ(received.frames.size(), 1u);
    const TDecodedFrame& frame = received.frames[0];
    EXPECT_EQ(frame.SBS, frame.Hours * 3600 + frame.Minutes * 60 + frame.Seconds);
    std::string frameText;
    for (size_t i = 0; i + 1 < received.packets.size(); ++i) {
        frameText += received.packets[i];
    }
    ASSERT_EQ(frameText.size(), static_cast<size_t>(kFrameTextLength));
    EXPECT_TRUE(IsParityEven(frameText));
    close(reader);

    sim.Signal(SIGTERM);
    EXPECT_EQ(sim.Wait(), 0);
    EXPECT_FALSE(fs::exists(fs::symlink_status(link)));
}

TEST(IrigsimPty, StopsOnSigintWhileNobodyReads) {
    TempDir dir;
    const fs::path link = dir / "irig-tty";
    SimulatorOnPty sim(link, {"--fast", "--frames", "1000"});
    ASSERT_TRUE(sim.DevicePath().starts_with("/dev/pts/"));
    ASSERT_TRUE(fs::is_symlink(link));
    sim.Signal(SIGINT);
    EXPECT_EQ(sim.Wait(), 0);
    EXPECT_FALSE(fs::exists(fs::symlink_status(link)));
}

TEST(IrigsimPty, ALateReaderStartsWithAWholeFrame) {
    TempDir dir;
    const fs::path link = dir / "irig-tty";
    ChildProcess sim({kIrigsim, "--link", link.string()});
    ASSERT_TRUE(sim.ReadStdoutLine().starts_with("/dev/pts/"));

    // The first reader takes part of a frame and goes away.
    const int first = OpenReader(link);
    ASSERT_GE(first, 0);
    ASSERT_EQ(ReadFile(first, 10).size(), 10u);
    close(first);
    // At least one second boundary passes with nobody listening: what the
    // first reader left is dropped, and the line holds one whole frame. A
    // reader that never reads watches the line's queue.
    const int watcher = OpenReader(link);
    ASSERT_GE(watcher, 0);
    const auto unread = [watcher] {
        int bytes = 0;
        return ioctl(watcher, FIONREAD, &bytes) == 0 ? bytes : -1;
    };
    const int frameBytes = static_cast<int>(SimulatorStream(FirstFrameUtc, 1).size());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (unread() != frameBytes && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_EQ(unread(), frameBytes);
    close(watcher);

    const int second = OpenReader(link);
    ASSERT_GE(second, 0);
    const std::string bytes = ReadFirstFrame(second);
    ASSERT_FALSE(bytes.empty());
    EXPECT_EQ(bytes.front(), '\n');
    const ReceivedStream received = ReceiveStream(bytes);
    ASSERT_EQ(received.frames.size(), 1u);
    EXPECT_EQ(received.packets.size(), 21u); // twenty packets of one whole frame, and the boundary
    close(second);
    sim.Signal(SIGTERM);
    EXPECT_EQ(sim.Wait(), 0);
}

} // namespace
