#include "common/text.h"
#include "core/monitor_session.h"
#include "fake_serial_port.h"
#include "health/health_record.h"
#include "support/temp_dir.h"
#include "support/test_files.h"
#include "support/test_frames.h"
#include "support/test_settings.h"
#include "tools/irigsim/irig_encoder.h"
#include "tools/irigsim/utc_time.h"

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace {

class SessionTest : public ::testing::Test {
protected:
    void SetUp() override { std::filesystem::create_directory(dir / "logs"); }

    // A settings file that logs into the test folder and stays offline; the
    // health log is on only where a test asks for it.
    void WriteSettings(const std::vector<TestSetting>& extra = {}, bool healthLog = false) {
        std::vector<TestSetting> settings = {
            {ESetting::LogHealthData, healthLog ? "1" : "0"},
            {ESetting::DataDirectory, (dir / "logs").string() + "/"},
            {ESetting::GoOnlineAtStartup, "0"}};
        settings.insert(settings.end(), extra.begin(), extra.end());
        WriteTestSettings(dir / "irigmon.ini", settings);
    }

    TMonitorSession MakeSession(TLogBacklog::TLimits limits = {}) {
        return TMonitorSession(
            port,
            {.ShowFrame =
                 [this](const TDecodedFrame& f) { shown.push_back(FormatDisplayTexts(f)); },
             .OpenFailed = [this](const TPortStatus& p) { openFailures.push_back(p); },
             .StateChanged = [this] { ++stateChanges; },
             .FrameChecked =
                 [this](const THealthVerdict& v) {
                     verdicts.push_back(v);
                 }},
            store,
            [this](bool utc) {
                clockUtc.push_back(utc);
                return now;
            },
            limits, [this] { return arrival; }, &audio);
    }

    std::filesystem::path Log(const std::string& ext) const {
        return dir / "logs" / ("240305,1457,0,Richmond,Vantor,ACME" + ext);
    }

    TempDir dir;
    TSettingsStore store{dir / "irigmon.ini"};
    TFakeSerialPort port;
    TFakeAudioInput audio;
    TLogTime now{2024, 3, 5, 14, 57, 0, 0};
    std::vector<bool> clockUtc;
    std::vector<TDisplayTexts> shown;
    std::vector<TPortStatus> openFailures;
    std::vector<THealthVerdict> verdicts;
    // 2018-01-28T17:34:57Z: a second after the worked example frame's on-time
    // mark (12:34:56 at an offset of -5 hours).
    TArrivalTime arrival{1517160897'000'000'000, 1'000'000'000};
    int stateChanges = 0;
};

TEST_F(SessionTest, LoadSettingsAppliesDefaultsAndGoesOnline) {
    auto session = MakeSession();
    session.ApplySettings();
    EXPECT_EQ(port.port, u"COM1");
    EXPECT_TRUE(session.Runtime().UseUTC);
    EXPECT_TRUE(session.Runtime().LogDecodedData);
    EXPECT_TRUE(session.Runtime().LogRawData);
    EXPECT_EQ(session.Runtime().LogStartMinute, u"57");
    EXPECT_EQ(session.RawLogFileName(), u"240305,1457,0,Richmond,Vantor,ACME.txt");
    EXPECT_EQ(session.CsvLogFileName(), u"240305,1457,0,Richmond,Vantor,ACME.csv");
    EXPECT_TRUE(port.connected);
    EXPECT_EQ(session.Port().State, EPortState::Open);
    EXPECT_TRUE(openFailures.empty());
    EXPECT_FALSE(std::filesystem::exists(dir / "irigmon.ini")) << "reading writes nothing";
}

TEST_F(SessionTest, FlagsFollowTheirRules) {
    const struct {
        std::string lines;
        bool useUtc;
        bool online;
    } cases[] = {
        {"Use UTC=yes\r\nGo online at Startup=yes\r\n", true, false},
        {"Use UTC=\r\nGo online at Startup=1\r\n", true, true},
        {"Use UTC=0\r\ngo ONLINE at startup=1\r\n", false, true},
    };
    for (const auto& c : cases) {
        WriteFile(dir / "irigmon.ini", "[General]\r\n" + c.lines);
        TFakeSerialPort freshPort;
        TMonitorSession session(freshPort, {}, store, [&](bool) { return now; });
        session.ApplySettings();
        EXPECT_EQ(session.Runtime().UseUTC, c.useUtc) << c.lines;
        EXPECT_EQ(freshPort.connected, c.online) << c.lines;
    }
}

TEST_F(SessionTest, PortThatCannotOpenWarnsAfterEverythingElseIsApplied) {
    port.refuseOpen = true;
    auto session = MakeSession();
    session.ApplySettings();
    ASSERT_EQ(openFailures.size(), 1u);
    EXPECT_EQ(openFailures[0].State, EPortState::Closed);
    EXPECT_EQ(openFailures[0].PortName, u"COM1");
    EXPECT_EQ(openFailures[0].OpenFailure.Kind, TPortProblem::EKind::OpenFailed);
    EXPECT_EQ(openFailures[0].OpenFailure.Errno, 2);
    EXPECT_FALSE(session.RawLogFileName().empty());
    EXPECT_FALSE(port.connected);
}

TEST_F(SessionTest, FailedReopenUnderANewNameLeavesTheOldRuntimeValues) {
    WriteSettings();
    auto session = MakeSession();
    session.ApplySettings();
    port.connected = true;
    port.refuseOpen = true;
    WriteTestSettings(dir / "irigmon.ini",
                      {{ESetting::ComPort, "ttyUSB7"}, {ESetting::LogRawData, "0"}});
    EXPECT_THROW(session.ApplySettings(), EComPort);
    EXPECT_FALSE(port.connected);
    EXPECT_TRUE(session.Runtime().LogRawData);
    EXPECT_EQ(ToUtf8(session.Runtime().DataDirectory), (dir / "logs").string() + "/");
}

TEST_F(SessionTest, ToggleDoesWhatThePortStateCallsFor) {
    // Each row: the port's state before the presses, whether it opens, the
    // port's state after each press, how many opens failed, and whether a
    // failed open is being tried again (Stop then ends it).
    const struct {
        bool alreadyOpen;
        bool refuseOpen;
        std::vector<bool> connected;
        size_t failures;
        bool retrying;
    } cases[] = {
        {false, false, {true, false, true}, 0, false},
        {true, false, {false, true}, 0, false},
        {false, true, {false, false}, 2, true},
    };
    for (const auto& c : cases) {
        TFakeSerialPort p;
        p.connected = c.alreadyOpen;
        p.refuseOpen = c.refuseOpen;
        size_t failures = 0;
        TMonitorSession session(p,
                                {.OpenFailed =
                                     [&](const TPortStatus&) {
                                         ++failures;
                                     }},
                                store, [&](bool) { return now; });
        for (size_t i = 0; i < c.connected.size(); ++i) {
            session.Toggle();
            EXPECT_EQ(p.connected, c.connected[i]) << i;
            EXPECT_EQ(session.CanStop(), c.connected[i] || c.retrying) << i;
            EXPECT_EQ(session.CanStart(), !c.connected[i]) << i;
        }
        EXPECT_EQ(failures, c.failures);
    }
}

TEST_F(SessionTest, StartAndStopOnTheirOwn) {
    auto session = MakeSession();
    session.Stop();
    EXPECT_TRUE(port.calls.empty()) << "stop on a closed port does nothing";
    session.Start();
    EXPECT_TRUE(port.connected);
    session.Stop();
    EXPECT_FALSE(port.connected);
}

TEST_F(SessionTest, PortClosedByAFaultIsReopenedEveryTwoSeconds) {
    auto session = MakeSession();
    session.Start();
    const auto fault = [&] {
        port.connected = false;
        session.PortClosedByFault({TPortProblem::EKind::DeviceRemoved, ENODEV, ""});
    };
    const auto after = [&](double seconds) {
        arrival.MonotonicNs += static_cast<int64_t>(seconds * 1e9);
        port.calls.clear();
        session.Tick();
        return std::count(port.calls.begin(), port.calls.end(), "Open");
    };
    fault();
    EXPECT_EQ(session.Port().State, EPortState::ClosedByFault);
    EXPECT_TRUE(session.Port().Reconnecting);
    EXPECT_TRUE(session.CanStop()) << "Stop ends the retries";
    port.refuseOpen = true;
    EXPECT_EQ(after(1), 0);
    EXPECT_EQ(after(1), 1);
    EXPECT_EQ(after(1), 0);
    EXPECT_EQ(after(1), 1);
    EXPECT_TRUE(openFailures.empty()) << "a retry shows no box";
    port.refuseOpen = false;
    const int changes = stateChanges;
    EXPECT_EQ(after(2), 1);
    EXPECT_EQ(session.Port().State, EPortState::Open);
    EXPECT_TRUE(session.Port().Reconnected);
    EXPECT_GT(stateChanges, changes);

    // A fault after the user stopped, or a Stop while retrying, ends it.
    fault();
    session.Stop();
    EXPECT_EQ(after(5), 0);
    EXPECT_FALSE(session.Port().Reconnecting);
}

TEST_F(SessionTest, APortThatIsNotOpenIsTriedEveryTwoSecondsUntilItOpensOrTheUserStops) {
    enum class EWanted { Start, Toggle, GoOnline, NewName, Fault };
    // Each row: how monitoring came to be wanted, why the port stays closed,
    // the boxes that shows, and whether a fault closed it.
    const struct {
        const char* what;
        EWanted wanted;
        int refusal;
        size_t boxes;
        bool afterFault;
    } cases[] = {
        {"missing at start, Start pressed", EWanted::Start, ENOENT, 1, false},
        {"busy, the button pressed", EWanted::Toggle, EBUSY, 1, false},
        {"missing when going online at start-up", EWanted::GoOnline, ENOENT, 1, false},
        {"refused under a new name", EWanted::NewName, EACCES, 0, false},
        {"lost while monitoring", EWanted::Fault, ENOENT, 0, true},
    };
    const auto settings = [&](const std::string& portName, bool online) {
        WriteTestSettings(dir / "irigmon.ini",
                          {{ESetting::ComPort, portName},
                           {ESetting::DataDirectory, (dir / "logs").string() + "/"},
                           {ESetting::LogHealthData, "0"},
                           {ESetting::GoOnlineAtStartup, online ? "1" : "0"}});
    };
    for (const bool userStops : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (userStops ? ", then the user stops" : ""));
            settings("ttyUSB0", c.wanted == EWanted::GoOnline);
            now = {2024, 3, 5, 14, 57, 0, 0};
            TFakeSerialPort p;
            p.refusal = c.refusal;
            size_t boxes = 0;
            TMonitorSession session(
                p,
                {.OpenFailed =
                     [&](const TPortStatus&) {
                         ++boxes;
                     }},
                store, [&](bool) { return now; }, {}, [&] { return arrival; });
            const auto after = [&](int seconds) {
                arrival.MonotonicNs += seconds * int64_t{1'000'000'000};
                p.calls.clear();
                session.Tick();
                return std::count(p.calls.begin(), p.calls.end(), "Open");
            };

            if (c.wanted == EWanted::NewName || c.wanted == EWanted::Fault) {
                session.ApplySettings();
                session.Start();
                ASSERT_TRUE(p.connected);
            }
            p.refuseOpen = true;
            switch (c.wanted) {
            case EWanted::Start:
                session.ApplySettings();
                session.Start();
                break;
            case EWanted::Toggle:
                session.ApplySettings();
                session.Toggle();
                break;
            case EWanted::GoOnline:
                session.ApplySettings();
                break;
            case EWanted::NewName:
                settings("ttyUSB7", false);
                EXPECT_THROW(session.ApplySettings(), EComPort);
                break;
            case EWanted::Fault:
                p.connected = false;
                session.PortClosedByFault({TPortProblem::EKind::DeviceRemoved, ENODEV, ""});
                break;
            }
            EXPECT_FALSE(p.connected);
            EXPECT_EQ(boxes, c.boxes);
            EXPECT_TRUE(session.Port().Reconnecting);
            EXPECT_TRUE(session.CanStop()) << "Stop ends the retries";

            EXPECT_EQ(after(1), 0);
            EXPECT_EQ(after(1), 1);
            EXPECT_EQ(session.Port().OpenFailure.Errno, c.refusal);
            // Start pressed while retrying asks again: its box, and the
            // retries go on from there without one.
            session.Start();
            EXPECT_EQ(boxes, c.boxes + 1);
            EXPECT_EQ(after(1), 0);
            EXPECT_EQ(after(1), 1);
            EXPECT_EQ(boxes, c.boxes + 1) << "a retry shows no box";
            EXPECT_TRUE(session.Port().Reconnecting);

            if (userStops) {
                session.Stop();
                EXPECT_EQ(after(5), 0);
                EXPECT_FALSE(session.Port().Reconnecting);
                EXPECT_FALSE(session.CanStop());
                continue;
            }
            const std::u16string names = session.RawLogFileName();
            now = {2024, 3, 5, 15, 20, 0, 0};
            p.refuseOpen = false;
            EXPECT_EQ(after(2), 1);
            EXPECT_TRUE(p.connected);
            EXPECT_EQ(session.Port().State, EPortState::Open);
            EXPECT_EQ(session.Port().PortName,
                      c.wanted == EWanted::NewName ? u"ttyUSB7" : u"ttyUSB0");
            EXPECT_EQ(session.Port().Reconnected, c.afterFault);
            // A lost port goes on with its logs; one that never opened starts
            // them afresh, as Start would.
            EXPECT_EQ(session.RawLogFileName() == names, c.afterFault);
            EXPECT_EQ(after(2), 0) << "open: no more tries";
            EXPECT_EQ(boxes, c.boxes + 1);
        }
    }
}

TEST_F(SessionTest, RotationAtTheFirstTickPastTheStartMinute) {
    // Each row: the Log Start Minute, when the names were made, the ticks
    // that follow, and the base name in use after each tick.
    const struct {
        const char* what;
        std::string startMinute;
        TLogTime made;
        std::vector<TLogTime> ticks;
        std::vector<std::u16string> names;
    } cases[] = {
        {"a regular tick at second :00",
         "07",
         {2024, 3, 5, 14, 57, 0, 0},
         {{2024, 3, 5, 15, 6, 59, 0}, {2024, 3, 5, 15, 7, 0, 0}, {2024, 3, 5, 15, 7, 1, 0}},
         {u"240305,1457", u"240305,1507", u"240305,1507"}},
        {"a tick that misses second :00",
         "07",
         {2024, 3, 5, 14, 57, 0, 0},
         {{2024, 3, 5, 15, 6, 59, 0}, {2024, 3, 5, 15, 7, 1, 0}},
         {u"240305,1457", u"240305,1507"}},
        {"a machine suspended across several start minutes",
         "07",
         {2024, 3, 5, 14, 57, 0, 0},
         {{2024, 3, 5, 17, 30, 12, 0}},
         {u"240305,1707"}},
        {"across the year end",
         "57",
         {2024, 12, 31, 23, 30, 0, 0},
         {{2025, 1, 1, 0, 10, 0, 0}},
         {u"241231,2357"}},
        {"names made after the start minute stay for the hour",
         "07",
         {2024, 3, 5, 15, 20, 0, 0},
         {{2024, 3, 5, 15, 59, 59, 0}, {2024, 3, 5, 16, 7, 0, 0}},
         {u"240305,1520", u"240305,1607"}},
        {"a start minute that is no minute never rotates",
         "7",
         {2024, 3, 5, 14, 57, 0, 0},
         {{2024, 3, 5, 15, 7, 0, 0}, {2024, 3, 5, 16, 7, 0, 0}},
         {u"240305,1457", u"240305,1457"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WriteSettings({{ESetting::LogStartMinute, c.startMinute}, {ESetting::UseUTC, "0"}});
        now = c.made;
        auto session = MakeSession();
        session.ApplySettings();
        for (size_t i = 0; i < c.ticks.size(); ++i) {
            now = c.ticks[i];
            session.Tick();
            const std::u16string base = u"/logs/" + c.names[i] + u",0,Richmond,Vantor,ACME";
            EXPECT_NE(session.RawLogFileName().find(base + u".txt"), std::u16string::npos) << i;
            EXPECT_NE(session.CsvLogFileName().find(base + u".csv"), std::u16string::npos) << i;
            EXPECT_NE(session.HealthLogFileName().find(base + u".health.csv"), std::u16string::npos)
                << i;
        }
    }
    for (bool utc : clockUtc) {
        EXPECT_FALSE(utc) << "the clock follows Use UTC";
    }
}

TEST_F(SessionTest, BytesBecomeLabelsCsvRecordAndRawLines) {
    WriteSettings();
    auto session = MakeSession();
    session.ApplySettings();
    session.ReceiveBytes("junk\n" + WorkedExampleFrame.substr(0, 40) + "\r\n" +
                         WorkedExampleFrame.substr(40) + "\r\nM\r");
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0][size_t(EValueLabel::Time)], u"12:34:56");
    EXPECT_EQ(ReadFile(Log(".csv")), "Year,Day,Time,LSP,LS,DSP,DST,TZS,TZOffset,TZ30M,TFOM,Parity,"
                                     "CTQ,SBS\r\n18,028,12:34:56,0,0,0,1,1,5,0,0,1,0,45296\r\n");
    EXPECT_EQ(ReadFile(Log(".txt")), WorkedExampleFrame.substr(0, 40) + "\r\n" +
                                         WorkedExampleFrame.substr(40) + "\r\nM\r\n");
}

TEST_F(SessionTest, WithLoggingOffNoFileIsCreated) {
    WriteSettings({{ESetting::LogRawData, "0"}, {ESetting::LogDecodedData, "0"}});
    auto session = MakeSession();
    session.ApplySettings();
    session.ReceiveBytes("\n" + WorkedExampleFrame + "\r\nM\r");
    EXPECT_EQ(shown.size(), 1u);
    EXPECT_TRUE(std::filesystem::is_empty(dir / "logs"));
}

TEST_F(SessionTest, BeforeTheSettingsStepEveryBlockIsOnePacket) {
    auto session = MakeSession();
    session.ReceiveBytes("\nM\r");
    session.ReceiveBytes("M");
    EXPECT_EQ(shown.size(), 1u) << "only the block that is exactly M closes a frame";
    // The frame text was emptied: the next frame decodes on its own.
    session.ReceiveBytes(WorkedExampleFrame);
    session.ReceiveBytes("M");
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[1][size_t(EValueLabel::Time)], u"12:34:56");
}

TEST_F(SessionTest, NoLineLostWhileTheLogFolderIsGone) {
    WriteSettings();
    auto session = MakeSession();
    session.ApplySettings();
    session.ReceiveBytes("\n0110\r");
    std::filesystem::remove_all(dir / "logs");

    session.ReceiveBytes("\n" + WorkedExampleFrame + "\r\nM\r\nA\r");
    EXPECT_EQ(shown.size(), 1u) << "decoding goes on";
    EXPECT_EQ(session.LogHealth().WaitingLines, 4u);
    EXPECT_NE(session.LogHealth().Error.find("Invalid file name"), std::string::npos);
    const std::u16string heldBack = session.LogHealth().HeldBackFile;
    EXPECT_TRUE(heldBack == session.RawLogFileName() || heldBack == session.CsvLogFileName());
    const int changesWhileDown = stateChanges;
    EXPECT_GT(changesWhileDown, 0);

    std::filesystem::create_directory(dir / "logs");
    session.Tick();
    EXPECT_EQ(session.LogHealth().WaitingLines, 0u);
    EXPECT_EQ(session.LogHealth().Error, "");
    EXPECT_EQ(session.LogHealth().HeldBackFile, u"");
    session.ReceiveBytes("\nB\r");
    // The first raw line went to the old file before it vanished; the rest arrive in order.
    EXPECT_EQ(ReadFile(Log(".txt")), WorkedExampleFrame + "\r\nM\r\nA\r\nB\r\n");
    EXPECT_EQ(ReadFile(Log(".csv")).substr(0, 4), "Year") << "header written with the first line";
}

TEST_F(SessionTest, FullBacklogDropsTheOldestAndCountsThem) {
    WriteSettings({{ESetting::LogDecodedData, "0"}});
    auto session = MakeSession({.MaxLines = 3});
    session.ApplySettings();
    std::filesystem::remove_all(dir / "logs");
    session.ReceiveBytes("\n1\r\n2\r\n3\r\n4\r\n5\r");
    EXPECT_EQ(session.LogHealth().WaitingLines, 3u);
    EXPECT_EQ(session.LogHealth().LostLines, 2u);
    std::filesystem::create_directory(dir / "logs");
    EXPECT_EQ(session.Shutdown().Lines, 0u);
    EXPECT_EQ(ReadFile(Log(".txt")), "3\r\n4\r\n5\r\n");
}

TEST_F(SessionTest, ShutdownSaysWhatCouldNotBeWritten) {
    WriteSettings({{ESetting::LogDecodedData, "0"}});
    auto session = MakeSession();
    session.ApplySettings();
    std::filesystem::remove_all(dir / "logs");
    session.ReceiveBytes("\n1\r");
    const TUnwrittenLines unwritten = session.Shutdown();
    EXPECT_EQ(unwritten.Lines, 1u);
    EXPECT_NE(unwritten.Error.find("Invalid file name"), std::string::npos);
    EXPECT_EQ(unwritten.Files, std::deque<std::u16string>{session.RawLogFileName()});
    EXPECT_FALSE(port.connected);
}

} // namespace

namespace {

TEST_F(SessionTest, HealthLogBesideTheOtherLogs) {
    WriteSettings({}, true);
    arrival = {1517124897'000'000'000, 5'000'000'000}; // 2018-01-28T07:34:57Z
    auto session = MakeSession();
    session.ApplySettings();
    session.ReceiveBytes("\n" + WorkedExampleFrame + "\r\nM\r");
    ASSERT_EQ(verdicts.size(), 1u);
    EXPECT_EQ(verdicts[0].Arrival.RealtimeNs, arrival.RealtimeNs);
    // Two frames that end in one read waited together: neither arrival is trusted.
    arrival.RealtimeNs += 2'000'000'000;
    session.ReceiveBytes("\n" + WorkedExampleFrame + "\r\nM\r\n" + WorkedExampleFrame + "\r\nM\r");
    ASSERT_EQ(verdicts.size(), 3u);
    EXPECT_TRUE(verdicts[1].Arrival.SharedRead && verdicts[2].Arrival.SharedRead);
    EXPECT_EQ(ReadFile(Log(".health.csv")),
              "PC Time (UTC),Frame Time (UTC),PC-IRIG (ms),TFOM,CTQ,Failed Checks,Missing "
              "Frames,Arrival,PC-IRIG Frames,Offset Sign Seen,Uptime (ms)\r\n"
              "2018-01-28T07:34:57.000Z,2018-01-28T07:34:56.000Z,1000.000,0,0,,0,first,0,IEEE "
              "1344,5000\r\n"
              "2018-01-28T07:34:59.000Z,2018-01-28T07:34:56.000Z,3000.000,0,0,jump,0,shared,0,IEEE "
              "1344,5000\r\n"
              "2018-01-28T07:34:59.000Z,2018-01-28T07:34:56.000Z,3000.000,0,0,jump,0,shared,0,IEEE "
              "1344,5000\r\n");
    EXPECT_EQ(session.Health().SinceStart().Frames, 3u);
}

TEST_F(SessionTest, StoredValuesThatCannotWorkAreReported) {
    WriteTestSettings(dir / "irigmon.ini", {{ESetting::GoOnlineAtStartup, "0"},
                                            {ESetting::LogStartMinute, "7"},
                                            {ESetting::LogOverlap, "x"},
                                            {ESetting::ParityCheck, "Sometimes"},
                                            {ESetting::OffsetSign, "C37.118-2005"},
                                            {ESetting::LatencyCorrectionMs, "1.5"},
                                            {ESetting::MetricsAddress, "host:0"}});
    auto session = MakeSession();
    session.ApplySettings();
    EXPECT_EQ(session.SettingProblems(),
              (std::vector<TSettingProblem>{{ESetting::LogStartMinute, u"7"},
                                            {ESetting::LogOverlap, u"x"},
                                            {ESetting::ParityCheck, u"Sometimes"},
                                            {ESetting::LatencyCorrectionMs, u"1.5"},
                                            {ESetting::MetricsAddress, u"host:0"}}));
    EXPECT_EQ(session.Health().Settings().OffsetSign, EOffsetSign::C37118_2005);
    EXPECT_EQ(session.Health().Settings().Parity, EParitySense::Even) << "the default stands in";
}

} // namespace

namespace {

TEST_F(SessionTest, AFailingCsvLogHoldsBackOnlyItselfAcrossARotation) {
    WriteSettings({{ESetting::LogStartMinute, "58"}});
    auto session = MakeSession();
    session.ApplySettings();
    // The CSV log's name is taken by a folder: it can never be written.
    std::filesystem::create_directory(Log(".csv"));
    const std::string frame = "\n" + WorkedExampleFrame + "\r\nM\r";
    session.ReceiveBytes(frame);
    session.ReceiveBytes(frame);
    EXPECT_EQ(session.LogHealth().WaitingLines, 2u);
    ASSERT_EQ(session.LogHealth().HeldBack.size(), 1u);
    EXPECT_EQ(session.LogHealth().HeldBack[0].FileName, session.CsvLogFileName());

    // The next hour's files are made and written although the old CSV still fails.
    now = {2024, 3, 5, 14, 58, 0, 0};
    session.Tick();
    session.ReceiveBytes(frame);
    const auto next = [&](const std::string& ext) {
        return dir / "logs" / ("240305,1458,0,Richmond,Vantor,ACME" + ext);
    };
    EXPECT_EQ(ReadFile(Log(".txt")),
              WorkedExampleFrame + "\r\nM\r\n" + WorkedExampleFrame + "\r\nM\r\n");
    EXPECT_EQ(ReadFile(next(".txt")), WorkedExampleFrame + "\r\nM\r\n");
    EXPECT_EQ(ReadFile(next(".csv")),
              ToUtf8(CsvHeader) + "\r\n18,028,12:34:56,0,0,0,1,1,5,0,0,1,0,45296\r\n");
    EXPECT_EQ(session.LogHealth().WaitingLines, 2u) << "the old CSV's two records still wait";
}

// Frames read off the AM signal: each is timed by its on-time mark, not by
// when it was handed over.
class AudioSessionTest : public SessionTest {
protected:
    static constexpr int64_t FirstSecond = 1735689540;

    static TAudioFrame Frame(int64_t utc, int64_t onTimeOffsetNs) {
        const std::string text = EncodeFrame(UtcTimeFromSeconds(utc), {});
        TAudioFrame frame;
        frame.Frame.Text = FromLatin1(text);
        frame.Frame.HasOnTime = true;
        frame.Frame.OnTimeNs = utc * 1'000'000'000 + onTimeOffsetNs;
        return frame;
    }
    static std::vector<std::string> Lines(const std::filesystem::path& path) {
        return CrLfLines(ReadFile(path));
    }
    void WriteAudioSettings(const std::vector<TestSetting>& extra = {}) {
        std::vector<TestSetting> settings = {{ESetting::Input, "Audio"},
                                             {ESetting::AudioDevice, "hw:1,0"},
                                             {ESetting::AudioChannel, "2"},
                                             {ESetting::AudioLatencyCorrectionUs, "35"},
                                             {ESetting::GoOnlineAtStartup, "1"}};
        settings.insert(settings.end(), extra.begin(), extra.end());
        WriteSettings(settings, true);
    }
};

TEST_F(AudioSessionTest, EachFrameIsOneRawLineCheckedByItsOnTimeMark) {
    WriteAudioSettings();
    auto session = MakeSession();
    session.ApplySettings();
    EXPECT_TRUE(audio.connected);
    EXPECT_FALSE(port.connected) << "the serial port stays closed";
    EXPECT_EQ(audio.port, u"hw:1,0");
    EXPECT_EQ(audio.channel, 2);
    EXPECT_EQ(session.Port().PortName, u"hw:1,0");

    // The card's delay (35 us) is taken off each mark: 20 us and -7 us remain.
    TAudioFrame faulty = Frame(FirstSecond + 2, 0);
    faulty.Frame.Text[3] = u'?';
    faulty.Frame.State = EAmFrameState::Faulty;
    faulty.Frame.Fault = EAmFault::Unreadable;
    TAudioFrame cutByStop{
        .Frame = {.Text = u"0110", .State = EAmFrameState::Cut, .Fault = EAmFault::EndOfSignal}};
    const std::vector<TAudioFrame> frames = {Frame(FirstSecond, 55'000),
                                             Frame(FirstSecond + 1, 28'000), faulty, cutByStop};
    TAudioCaptureStatus status;
    status.Signal.Level = 0.5;
    session.ReceiveAudioFrames(std::span(frames).first(2), status);
    session.ReceiveAudioFrames(std::span(frames).subspan(2), status);
    ASSERT_TRUE(session.Audio());
    EXPECT_EQ(session.Audio()->Signal.Level, 0.5);

    std::vector<std::string> raw;
    for (const TAudioFrame& frame : frames) {
        raw.push_back(ToLatin1(frame.Frame.Text));
    }
    EXPECT_EQ(Lines(Log(".txt")), raw);
    // Every frame but the one the stop cut is decoded.
    ASSERT_EQ(Lines(Log(".csv")).size(), 1u + 3u);
    ASSERT_EQ(verdicts.size(), 3u);
    EXPECT_EQ(verdicts[0].ArrivalKind, EArrivalKind::First);
    EXPECT_EQ(verdicts[0].PcMinusIrigNs, 20'000);
    EXPECT_EQ(verdicts[1].PcMinusIrigNs, -7'000);
    EXPECT_EQ(verdicts[1].ArrivalKind, EArrivalKind::Trusted);
    EXPECT_EQ(verdicts[1].OffsetFrames, 1u);
    EXPECT_TRUE(verdicts[2].Failed.Failed(EHealthCheck::Shape));
    const std::vector<std::string> health = Lines(Log(".health.csv"));
    ASSERT_EQ(health.size(), 4u);
    EXPECT_EQ(health[0], ToLatin1(HealthLogHeader(true)));
    EXPECT_TRUE(health[1].starts_with("2024-12-31T23:59:00.000Z,2024-12-31T23:59:00.000Z,0.020,"))
        << health[1];
    EXPECT_TRUE(health[1].ends_with(",20.0")) << health[1];
    EXPECT_TRUE(health[2].ends_with(",-7.0")) << health[2];
    EXPECT_TRUE(health[3].ends_with(",")) << "no time, no figure: " << health[3];
}

TEST_F(AudioSessionTest, ANewInputClosesTheOneInUseOpensItselfAndStartsNewLogs) {
    WriteSettings({{ESetting::GoOnlineAtStartup, "1"}});
    auto session = MakeSession();
    session.ApplySettings();
    ASSERT_TRUE(port.connected);
    ASSERT_FALSE(audio.connected);
    const std::u16string serialLog = session.CsvLogFileName();

    now.Minute = 59;
    WriteAudioSettings({{ESetting::GoOnlineAtStartup, "0"}});
    session.ApplySettings();
    EXPECT_FALSE(port.connected);
    EXPECT_TRUE(audio.connected) << "the input in use is replaced, not dropped";
    EXPECT_EQ(session.InputKind(), EInput::Audio);
    EXPECT_NE(session.CsvLogFileName(), serialLog);
    EXPECT_TRUE(session.CanStop());

    // A card that cannot be opened is tried again, as a port is.
    session.Stop();
    audio.refuseOpen = true;
    session.Start();
    ASSERT_EQ(openFailures.size(), 1u);
    EXPECT_EQ(openFailures[0].PortName, u"hw:1,0");
    EXPECT_TRUE(session.Port().Reconnecting);
    audio.refuseOpen = false;
    arrival.MonotonicNs += ReconnectIntervalNs;
    session.Tick();
    EXPECT_TRUE(audio.connected);
    EXPECT_FALSE(port.connected);
}

} // namespace
