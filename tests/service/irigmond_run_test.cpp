// irigmond running on the simulator's pseudo-terminal: it goes online by
// itself, stops cleanly on SIGTERM and SIGINT with every line written,
// reloads its settings on SIGHUP, and follows a device that goes and comes
// back.

#include "http_get.h"
#include "irigmond_fixture.h"
#include "support/process_reads.h"
#include "support/simulator_on_pty.h"
#include "support/test_frames.h"

#include <csignal>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

using IrigmondRun = IrigmondTest;

// The count in "stopped after N frames".
int FramesAtStop(const std::string& err) {
    const std::string mark = "stopped after ";
    const size_t at = err.rfind(mark);
    return at == std::string::npos ? -1 : std::stoi(err.substr(at + mark.size()));
}

TEST_F(IrigmondRun, GoesOnlineByItselfAndStopsOnSigtermOrSigint) {
    for (const int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(strsignal(signal));
        fs::remove_all(Logs());
        fs::create_directory(Logs());
        WriteSettings(); // Go Online at Startup is off
        SimulatorOnPty sim(Link(), {"--quality", "3"});
        const auto irigmond = Start();
        ASSERT_TRUE(irigmond->WaitForErr("time quality 3 (within 100 ns)")) << irigmond->Err();
        EXPECT_EQ(irigmond->CountInErr("port " + Link().string() + " opened\n"), 1);
        WaitUntil([&] { return CsvRecords().size() >= 2; });
        irigmond->Signal(signal);
        EXPECT_EQ(irigmond->Wait(), 0) << irigmond->Err();
        const int frames = FramesAtStop(irigmond->Err());
        EXPECT_GE(frames, 2);
        EXPECT_NE(irigmond->Err().find("frames; every log line is written\n"), std::string::npos);
        const auto records = CsvRecords();
        EXPECT_EQ(static_cast<int>(records.size()), frames);
        EXPECT_TRUE(Consecutive(records));
        EXPECT_EQ(LogsEndingIn(".txt").size(), 1u);
        EXPECT_EQ(LogsEndingIn(".health.csv").size(), 1u);
        EXPECT_EQ(irigmond->Out(), "");
    }
}

TEST_F(IrigmondRun, SigtermWritesTheLinesThatWait) {
    WriteSettings();
    SimulatorOnPty sim(Link(), {});
    const auto irigmond = Start();
    ASSERT_TRUE(irigmond->WaitForErr("frames arrive")) << irigmond->Err();
    const fs::path csv = LogsEndingIn(".csv").at(0);

    fs::remove_all(Logs());
    ASSERT_TRUE(irigmond->WaitForErr("log not written: ")) << irigmond->Err();
    // Another whole frame is read (and its lines held back) while the folder is gone.
    const uint64_t read = BytesReadBy(irigmond->Pid());
    ASSERT_TRUE(WaitUntil([&] {
        return BytesReadBy(irigmond->Pid()) >= read + SimulatorStream(FirstFrameUtc, 1).size();
    }));
    // The folder is back and the stop comes at once: the lines that waited
    // go out with the stop, or with a tick just before it.
    fs::create_directory(Logs());
    irigmond->Signal(SIGTERM);
    EXPECT_EQ(irigmond->Wait(), 0) << irigmond->Err();
    const int frames = FramesAtStop(irigmond->Err());
    EXPECT_NE(irigmond->Err().find("every log line is written"), std::string::npos);
    const auto records = CsvRecords();
    EXPECT_GE(records.size(), 2u) << "frames that came while the folder was gone";
    EXPECT_TRUE(Consecutive(records));
    EXPECT_EQ(ReadFile(csv).substr(0, 4), "Year") << "the log starts afresh with its header";
    EXPECT_GT(frames, static_cast<int>(records.size())) << "the first records went with the folder";
}

TEST_F(IrigmondRun, LinesThatCannotBeWrittenAtTheStopExitOne) {
    WriteSettings();
    SimulatorOnPty sim(Link(), {});
    const auto irigmond = Start();
    ASSERT_TRUE(irigmond->WaitForErr("frames arrive")) << irigmond->Err();
    const std::string csv = LogsEndingIn(".csv").at(0).string();
    fs::remove_all(Logs());
    ASSERT_TRUE(irigmond->WaitForErr("log not written: ")) << irigmond->Err();
    irigmond->Signal(SIGTERM);
    EXPECT_EQ(irigmond->Wait(), 1) << irigmond->Err();
    const std::string err = irigmond->Err();
    EXPECT_NE(err.find(" log lines could not be written ("), std::string::npos) << err;
    EXPECT_NE(err.find("). They were meant for:\n  "), std::string::npos) << err;
    EXPECT_NE(err.find("\n  " + csv + "\n"), std::string::npos) << err;
}

TEST_F(IrigmondRun, SighupNewIdentityMakesNewLogNamesAndKeepsThePort) {
    WriteSettings({{ESetting::Location, "North"}});
    SimulatorOnPty sim(Link(), {});
    const auto irigmond = Start();
    ASSERT_TRUE(irigmond->WaitForErr("frames arrive")) << irigmond->Err();
    ASSERT_EQ(LogsEndingIn(".csv").size(), 1u);
    EXPECT_NE(LogsEndingIn(".csv")[0].string().find(",0,North,Vantor,ACME.csv"), std::string::npos);

    WriteSettings({{ESetting::Location, "South"}, {ESetting::DeviceName, "GPS2"}});
    irigmond->Signal(SIGHUP);
    ASSERT_TRUE(irigmond->WaitForErr("settings applied")) << irigmond->Err();
    ASSERT_TRUE(WaitUntil([&] { return LogsEndingIn(".csv").size() == 2; })) << irigmond->Err();
    EXPECT_NE(LogsEndingIn(".csv")[1].string().find(",0,South,GPS2,ACME.csv"), std::string::npos)
        << LogsEndingIn(".csv")[1];
    EXPECT_NE(irigmond->Err().find("next logs " + Logs().string() + "/"), std::string::npos);
    EXPECT_EQ(irigmond->CountInErr(" opened"), 1) << "the same port name: no reopening";

    irigmond->Signal(SIGTERM);
    EXPECT_EQ(irigmond->Wait(), 0) << irigmond->Err();
    EXPECT_TRUE(Consecutive(CsvRecords())) << "no frame lost at the change of names";
}

TEST_F(IrigmondRun, SighupNewPortNameReopens) {
    WriteSettings();
    SimulatorOnPty first(Link(), {"--quality", "1"});
    SimulatorOnPty second(Link("tty2"), {"--quality", "9"});
    const auto irigmond = Start();
    ASSERT_TRUE(irigmond->WaitForErr("frames arrive")) << irigmond->Err();

    WriteSettings({{ESetting::ComPort, Link("tty2").string()}});
    irigmond->Signal(SIGHUP);
    ASSERT_TRUE(irigmond->WaitForErr("port " + Link("tty2").string() + " opened in place of " +
                                     Link().string()))
        << irigmond->Err();
    ASSERT_TRUE(irigmond->WaitForErr("time quality changed from 1 (within 1 ns) to 9 (within "
                                     "100 ms)"))
        << irigmond->Err();
    irigmond->Signal(SIGTERM);
    EXPECT_EQ(irigmond->Wait(), 0);
    const auto records = CsvRecords();
    ASSERT_GE(records.size(), 2u);
    EXPECT_EQ(Field(records.front(), 10), "1");
    EXPECT_EQ(Field(records.back(), 10), "9");
}

TEST_F(IrigmondRun, SighupWithSettingsThatCannotWorkKeepsTheRunningOnes) {
    WriteSettings({{ESetting::Location, "North"}});
    SimulatorOnPty sim(Link(), {});
    const auto irigmond = Start();
    ASSERT_TRUE(irigmond->WaitForErr("frames arrive")) << irigmond->Err();

    WriteSettings({{ESetting::Location, "South"}, {ESetting::LogStartMinute, "7"}});
    irigmond->Signal(SIGHUP);
    ASSERT_TRUE(irigmond->WaitForErr("settings not reloaded; the running ones stay"))
        << irigmond->Err();
    EXPECT_NE(irigmond->Err().find("Log Start Minute is '7'"), std::string::npos);
    EXPECT_EQ(irigmond->CountInErr("settings applied"), 0);
    fs::remove(Settings());
    irigmond->Signal(SIGHUP);
    ASSERT_TRUE(irigmond->WaitForErr("settings not reloaded; the running ones stay", 2));
    EXPECT_NE(irigmond->Err().find("cannot read the settings file " + Settings().string() +
                                   ": No such file or directory"),
              std::string::npos);

    const size_t records = CsvRecords().size();
    ASSERT_TRUE(WaitUntil([&] { return CsvRecords().size() > records; })) << "still logging";
    EXPECT_EQ(LogsEndingIn(".csv").size(), 1u);
    irigmond->Signal(SIGTERM);
    EXPECT_EQ(irigmond->Wait(), 0);
}

TEST_F(IrigmondRun, DeviceGoneAndBackAtNoMeasurableCpu) {
    WriteSettings();
    auto sim = std::make_unique<SimulatorOnPty>(Link(), std::vector<std::string>{});
    const auto irigmond = Start();
    ASSERT_TRUE(irigmond->WaitForErr("frames arrive")) << irigmond->Err();

    sim.reset(); // the terminal and its link go
    ASSERT_TRUE(irigmond->WaitForErr("port " + Link().string() + " closed: ")) << irigmond->Err();
    EXPECT_TRUE(irigmond->WaitForErr("cannot open port " + Link().string() +
                                     ": No such file or directory; trying again every 2 s"))
        << irigmond->Err();
    const auto cpuBefore = irigmond->CpuTime();
    std::this_thread::sleep_for(6s);
    const auto cpu = irigmond->CpuTime() - cpuBefore;
    EXPECT_LE(cpu, 120ms) << "trying the port every 2 s for 6 s took " << cpu.count() << " ms";

    sim = std::make_unique<SimulatorOnPty>(Link(), std::vector<std::string>{});
    ASSERT_TRUE(irigmond->WaitForErr("port " + Link().string() + " is open again after "))
        << irigmond->Err();
    const size_t records = CsvRecords().size();
    ASSERT_TRUE(WaitUntil([&] { return CsvRecords().size() > records; }));
    irigmond->Signal(SIGTERM);
    EXPECT_EQ(irigmond->Wait(), 0) << irigmond->Err();
}

TEST_F(IrigmondRun, PortThatIsNotThereAtStartIsTriedUntilItIs) {
    WriteSettings();
    const auto irigmond = Start();
    ASSERT_TRUE(irigmond->WaitForErr("cannot open port " + Link().string() +
                                     ": No such file or directory; trying again every 2 s"))
        << irigmond->Err();
    std::this_thread::sleep_for(3s);
    EXPECT_EQ(irigmond->CountInErr("cannot open port"), 1) << "the same failure is told once";
    SimulatorOnPty sim(Link(), {});
    ASSERT_TRUE(irigmond->WaitForErr("port " + Link().string() + " opened")) << irigmond->Err();
    ASSERT_TRUE(irigmond->WaitForErr("frames arrive"));
    irigmond->Signal(SIGTERM);
    EXPECT_EQ(irigmond->Wait(), 0);
}

TEST_F(IrigmondRun, MetricsOfTheRunningProgram) {
    const uint16_t port = FreeTcpPort();
    WriteSettings({{ESetting::Location, "Sub \"A\""},
                   {ESetting::DeviceName, "GPS\\1"},
                   {ESetting::Company, "Grid"},
                   {ESetting::MetricsAddress, "127.0.0.1:1"}});
    SimulatorOnPty sim(Link(), {"--quality", "7", "--ctq", "3"});
    const auto irigmond = Start({"--metrics", "127.0.0.1:" + std::to_string(port)});
    ASSERT_TRUE(
        irigmond->WaitForErr("metrics at http://127.0.0.1:" + std::to_string(port) + "/metrics\n"))
        << irigmond->Err();
    ASSERT_TRUE(irigmond->WaitForErr("frames arrive")) << irigmond->Err();
    ASSERT_TRUE(WaitUntil([&] { return CsvRecords().size() >= 2; }));

    const THttpReply reply = HttpGet(port, "/metrics");
    EXPECT_EQ(reply.Status, 200);
    const std::string labels =
        "{port=\"" + Link().string() + R"(",location="Sub \"A\"",device="GPS\\1",company="Grid"})";
    for (const std::string& sample :
         {"irigmon_up" + labels + " 1\n", "irigmon_tfom" + labels + " 7\n",
          "irigmon_ctq" + labels + " 3\n", "irigmon_missing_frames_total" + labels + " 0\n",
          "irigmon_log_backlog_lines" + labels + " 0\n"}) {
        EXPECT_NE(reply.Body.find(sample), std::string::npos) << sample << reply.Body;
    }
    EXPECT_NE(reply.Body.find("irigmon_frames_total" + labels + " "), std::string::npos);
    irigmond->Signal(SIGTERM);
    EXPECT_EQ(irigmond->Wait(), 0);
}

} // namespace
