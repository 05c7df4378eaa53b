// irigmond at its edges: a stop that finds bytes still waiting in the port.

#include "irigmond_fixture.h"
#include "support/pty_pair.h"
#include "support/test_frames.h"

#include <csignal>
#include <fstream>

namespace {

namespace fs = std::filesystem;

using IrigmondEdges = IrigmondTest;

int FramesAtStop(const std::string& err) {
    const std::string mark = "stopped after ";
    const size_t at = err.rfind(mark);
    return at == std::string::npos ? -1 : std::stoi(err.substr(at + mark.size()));
}

// The process state letter of /proc/PID/stat: 'T' once a SIGSTOP has taken.
char ProcessState(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const size_t close = text.rfind(')');
    return close == std::string::npos || close + 2 >= text.size() ? '?' : text[close + 2];
}

TEST_F(IrigmondEdges, StopReadsTheBytesThatWaitAndCountsTheirFrames) {
    for (const int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(strsignal(signal));
        fs::remove_all(Logs());
        fs::create_directory(Logs());
        PtyPair pty;
        fs::remove(Link());
        fs::create_symlink(pty.SlavePath(), Link());
        WriteSettings();
        const auto irigmond = Start();
        ASSERT_TRUE(irigmond->WaitForErr("port " + Link().string() + " opened")) << irigmond->Err();
        pty.Write(SimulatorStream(FirstFrameUtc, 3));
        ASSERT_TRUE(WaitUntil([&] { return CsvRecords().size() == 3; }));

        // Stopped, the program cannot read: the ten frames and the signal
        // wait together, and the stop must take the frames first.
        irigmond->Signal(SIGSTOP);
        ASSERT_TRUE(WaitUntil([&] { return ProcessState(irigmond->Pid()) == 'T'; }));
        pty.Write(SimulatorStream(FirstFrameUtc + 3, 10));
        irigmond->Signal(signal);
        irigmond->Signal(SIGCONT);
        EXPECT_EQ(irigmond->Wait(), 0) << irigmond->Err();
        EXPECT_EQ(FramesAtStop(irigmond->Err()), 13) << irigmond->Err();
        const auto records = CsvRecords();
        EXPECT_EQ(records.size(), 13u);
        EXPECT_TRUE(Consecutive(records));
    }
}

} // namespace
