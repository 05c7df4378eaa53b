// The built simulator with timing models: they change when bytes go out, never
// which bytes. Paced runs take a few seconds; nothing here depends on how long.

#include "sim/simulated_run.h"

#include <gtest/gtest.h>

namespace {

const std::string kStart = "2024-12-31T23:59:59Z";

struct TimingCase {
    const char* name;
    std::vector<std::string> options;
};

TEST(IrigsimTiming, ModelsSendTheBytesOfTheRunWithout) {
    const std::vector<std::string> faults = {"--garbage", "--empty-packet", "--nul", "--drop-frame",
                                             "1"};
    const std::string expected = ExpectedBytes(
        kStart, 3, {}, {.LeadingGarbage = true, .NulBytes = true, .EmptyPacket = true},
        {.DropFrames = {1}});
    const TimingCase cases[] = {
        {"fast, with every model",
         {"--fast", "--timing", "stream", "--delay", "20", "--jitter", "30", "--chunk", "16",
          "--stall", "2@2025-01-01T00:00:00Z"}},
        {"paced, streamed through an adapter with jitter and a stall",
         {"--timing", "stream", "--chunk", "16", "--jitter", "30", "--stall",
          "1@2025-01-01T00:00:00Z"}},
        {"paced, whole frames late", {"--delay", "300"}},
    };
    for (const TimingCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> command{kIrigsim, "--stdout", "--frames", "3", "--start", kStart};
        command.insert(command.end(), faults.begin(), faults.end());
        command.insert(command.end(), c.options.begin(), c.options.end());
        const ChildResult run = RunToEnd(command);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        EXPECT_TRUE(run.err.empty()) << run.err;
        EXPECT_EQ(run.out, expected);
    }
}

} // namespace
