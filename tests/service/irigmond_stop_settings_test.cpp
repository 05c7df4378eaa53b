// irigmond at its edges: a stop that finds bytes still waiting in the port,
// and settings files that are empty, garbage or far too large, at the start
// and on SIGHUP.

#include "irigmond_fixture.h"
#include "support/pty_pair.h"
#include "support/test_frames.h"

#include <csignal>
#include <fstream>

namespace {

// What a file that holds none of the program's sections is told.
const std::string NoSection =
    "holds no [General], [Comnames], [Window], [Health] or [Audio] section";

namespace fs = std::filesystem;

using IrigmondEdges = IrigmondTest;

int FramesAtStop(const std::string& err) {
    // The number follows the mark directly, so cutting the text behind it leaves the count in
    // front. The result -1 means that the program ended without its stop message.
    const std::string mark = "stopped after ";
    const size_t at = err.rfind(mark);
    return at == std::string::npos ? -1 : std::stoi(err.substr(at + mark.size()));
}

// The process state letter of /proc/PID/stat: 'T' once a SIGSTOP has taken.
char ProcessState(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The second field of the line is the program name in parentheses, which may itself hold
    // spaces or parentheses. So the last closing one is searched, and the state stands two places
    // further: in "(sh) T" it is the T. An unreadable or short file gives '?'.
    const size_t close = text.rfind(')');
    return close == std::string::npos || close + 2 >= text.size() ? '?' : text[close + 2];
}

void WriteBytes(const fs::path& path, const std::string& bytes) {
    // The stream is a temporary that ends with this statement, so the bytes are flushed and the
    // file closed before the caller sends a signal or starts a program that reads it.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

std::string Garbage() {
    std::string garbage;
    for (int i = 0; i < 4096; ++i) {
        // The bytes are the same in every run. As 131 is odd, 256 steps pass through all 256 byte
        // values, beginning with 7, 138, 13; the 4096 bytes are sixteen such rounds, with zero
        // bytes and line ends among them.
        garbage += static_cast<char>((i * 131 + 7) % 256);
    }
    return garbage;
}

// A file of valid settings padded with comments to just over 1 MiB.
std::string Oversized(const std::string& settings) {
    std::string big = settings;
    // Runs until the size is past 1048576 bytes, so the result exceeds the limit by at most one
    // comment line. The valid settings stay in front, which leaves the size as the reason for a
    // refusal.
    while (big.size() <= 1024 * 1024) {
        big += "; a long comment line that fills the settings file up\r\n";
    }
    return big;
}

TEST_F(IrigmondEdges, StopReadsTheBytesThatWaitAndCountsTheirFrames) {
    for (const int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(strsignal(signal));
        fs::remove_all(Logs());
        fs::create_directory(Logs());
        PtyPair pty;
        // In the second pass the link still points to the terminal of the first, and
        // create_symlink fails on an existing name. Removing a link that is not there is no error,
        // so the first pass needs no special case.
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
        // SIGSTOP takes effect a moment after it is sent. Writing before the state is 'T' could
        // let the program read the frames at once, and nothing would be left waiting for the stop.
        ASSERT_TRUE(WaitUntil([&] { return ProcessState(irigmond->Pid()) == 'T'; }));
        // The second batch continues where the first ended, at offset 3, so 3 and 10 frames form
        // an unbroken row of 13. That is the number expected in the stop message and in the log.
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

// A file that cannot be used ends the program at the start with status 2, before it opens a port
// or creates a log. Each case replaces the valid file, whose text is kept first to build the
// oversized one.
TEST_F(IrigmondEdges, StartRefusesAFileWithoutSettingsOrTooLarge) {
    WriteSettings();
    const std::string valid = ReadFile(Settings());
    const struct {
        const char* kind;
        std::string bytes;
        std::string err;
    } cases[] = {
        {"empty", "", NoSection},
        {"binary garbage", Garbage(), NoSection},
        {"comments and keys only", "; nothing here\r\nCom port=COM3\r\n", NoSection},
        {"another program's sections", "[Other]\r\nCom port=COM3\r\n", NoSection},
        {"over 1 MiB", Oversized(valid), "is larger than 1 MiB"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        WriteBytes(Settings(), c.bytes);
        const ChildResult run = RunToTheEnd({"--settings", Settings().string()});
        EXPECT_EQ(run.exitCode, 2);
        // rfind with position 0 matches at the very beginning or not at all, so the message has to
        // open with the program name and the path of the file.
        EXPECT_EQ(run.err.rfind("irigmond: the settings file " + Settings().string() + " ", 0), 0u)
            << run.err;
        EXPECT_NE(run.err.find(c.err), std::string::npos) << run.err;
        EXPECT_EQ(run.err.find("opened"), std::string::npos) << run.err;
        EXPECT_TRUE(fs::is_empty(Logs()));
    }
}

// Written as a person would: the section name in lower case, blanks around one equals sign and
// plain line feeds. The port is the terminal's own path, without the link the other tests use.
TEST_F(IrigmondEdges, HandWrittenGeneralSectionWithAPortIsEnough) {
    PtyPair pty;
    WriteBytes(Settings(), "[general]\nCom port = " + pty.SlavePath() +
                               "\nData Directory=" + Logs().string() + "/\n");
    const auto irigmond = Start();
    ASSERT_TRUE(irigmond->WaitForErr("port " + pty.SlavePath() + " opened")) << irigmond->Err();
    irigmond->Signal(SIGTERM);
    EXPECT_EQ(irigmond->Wait(), 0) << irigmond->Err();
}

TEST_F(IrigmondEdges, SighupWithAnEmptyOrOversizedFileKeepsTheRunningSettings) {
    PtyPair pty;
    fs::create_symlink(pty.SlavePath(), Link());
    WriteSettings();
    const std::string valid = ReadFile(Settings());
    const auto irigmond = Start();
    ASSERT_TRUE(irigmond->WaitForErr("port " + Link().string() + " opened")) << irigmond->Err();
    // The time of the next frame is carried from case to case. Three cases with 3 frames each give
    // the 9 frames checked at the end, and their records have to be consecutive across the refused
    // reloads.
    int64_t next = FirstFrameUtc;
    const struct {
        const char* kind;
        std::string bytes;
        std::string err;
    } cases[] = {
        {"empty", "", NoSection},
        {"binary garbage", Garbage(), NoSection},
        {"over 1 MiB", Oversized(valid), "is larger than 1 MiB"},
    };
    int reloads = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        WriteBytes(Settings(), c.bytes);
        irigmond->Signal(SIGHUP);
        ++reloads;
        // Earlier refusals remain in the output, so the wait asks for as many messages as there
        // were signals; in the third case it returns at the third message.
        ASSERT_TRUE(irigmond->WaitForErr("settings not reloaded; the running ones stay", reloads))
            << irigmond->Err();
        EXPECT_NE(irigmond->Err().find(c.err), std::string::npos) << irigmond->Err();
        // The port stays as it was and goes on logging.
        const size_t before = CsvRecords().size();
        pty.Write(SimulatorStream(next, 3));
        next += 3;
        ASSERT_TRUE(WaitUntil([&] { return CsvRecords().size() == before + 3; }));
    }
    EXPECT_EQ(irigmond->CountInErr("settings applied"), 0);
    // A file without usable settings must not make the program turn to a port called COM1, so that
    // name may not appear in any message.
    EXPECT_EQ(irigmond->CountInErr("COM1"), 0) << irigmond->Err();
    irigmond->Signal(SIGTERM);
    EXPECT_EQ(irigmond->Wait(), 0) << irigmond->Err();
    EXPECT_EQ(FramesAtStop(irigmond->Err()), 9);
    EXPECT_TRUE(Consecutive(CsvRecords()));
}

} // namespace
