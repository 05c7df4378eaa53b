// The monitor core on a real pseudo-terminal: an error while it handles the
// port's bytes or its tick is reported as data, and the core goes on.

#include "core/monitor_core.h"
#include "support/pty_pair.h"
#include "support/qt_wait.h"
#include "support/temp_dir.h"
#include "support/test_files.h"
#include "support/test_frames.h"
#include "support/test_settings.h"

#include <gtest/gtest.h>
#include <stdexcept>

namespace {

// Runs a real core on the slave end of a pseudo-terminal while the test writes to the other end.
// The clock stands still at 14:57 on 5 March 2024, so the log name never changes, and the decoded
// and health logs are off, which leaves the raw log as the one to compare.
class MonitorCoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directory(dir / "logs");
        WriteTestSettings(dir / "irigmon.ini",
                          {{ESetting::ComPort, pty.SlavePath()},
                           {ESetting::DataDirectory, (dir / "logs").string() + "/"},
                           {ESetting::LogDecodedData, "0"},
                           {ESetting::LogHealthData, "0"}});
        ASSERT_TRUE(core.ApplySettings());
        ASSERT_TRUE(core.PortConnected());
    }

    TempDir dir;
    PtyPair pty;
    // Declared last, so the core is destroyed first, while the terminal and the folder it uses
    // still exist.
    TMonitorCore core{TSettingsStore(dir / "irigmon.ini"), [](bool) {
                          return TLogTime{2024, 3, 5, 14, 57, 0, 0};
                      }};
};

TEST_F(MonitorCoreTest, AReadThatFailsIsReportedAndTheNextReadClearsIt) {
    // Each row: what a front end's failing slot raises, and the error told.
    const struct {
        const char* what;
        std::function<void()> fail;
        // Something thrown that is not a std::exception carries no text, so an empty error is
        // expected; it still has to count as an error.
        std::string error;
    } cases[] = {
        {"a std::exception", [] { throw std::runtime_error("no room for the label"); },
         "no room for the label"},
        {"anything else", [] { throw 7; }, ""},
    };
    const std::filesystem::path raw = dir / "logs" / "240305,1457,0,Richmond,Vantor,ACME.txt";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        bool failing = true;
        std::vector<std::string> failures;
        int stateChanges = 0;
        // Goes out of scope with each row and takes its connections with it. The slots refer to
        // this row's locals and must not be called in the next one.
        QObject context;
        QObject::connect(&core, &TMonitorCore::frameShown, &context, [&] {
            if (failing) {
                c.fail();
            }
        });
        QObject::connect(&core, &TMonitorCore::packetFailed, &context,
                         [&](const std::string& error) { failures.push_back(error); });
        QObject::connect(&core, &TMonitorCore::stateChanged, &context, [&] { ++stateChanges; });

        const std::string frame = "\n" + WorkedExampleFrame + "\r\nM\r";
        // The rows share one raw log, so each compares against what was there before its own
        // write.
        const std::string logged = ReadFile(raw);
        pty.Write(frame);
        ASSERT_TRUE(WaitUntil([&] { return !failures.empty(); }));
        EXPECT_EQ(failures, std::vector<std::string>{c.error});
        EXPECT_EQ(core.PacketError(), c.error);
        // The M that closes the frame raises the error through frameShown, and that line is not
        // expected in the log; the frame's own line before it is.
        EXPECT_EQ(ReadFile(raw), logged + WorkedExampleFrame + "\r\n")
            << "the read's lines before the failing packet are logged all the same";

        failing = false;
        pty.Write(frame);
        ASSERT_TRUE(WaitUntil([&] { return !core.PacketError(); }));
        EXPECT_GT(stateChanges, 0);
        // Still the one failure from before: the good read clears the error without reporting
        // again.
        EXPECT_EQ(failures.size(), 1u);
        EXPECT_TRUE(core.PortConnected());
    }
}

TEST_F(MonitorCoreTest, ATickThatFailsIsReportedAndTheTicksGoOn) {
    std::vector<std::string> failures;
    int ticks = 0;
    // Throws on the first tick only. A second tick can arrive only if the core's timer outlived
    // the exception.
    QObject::connect(&core, &TMonitorCore::ticked, &core, [&] {
        if (++ticks == 1) {
            throw std::runtime_error("the clock stopped");
        }
    });
    QObject::connect(&core, &TMonitorCore::tickFailed, &core,
                     [&](const std::string& error) { failures.push_back(error); });
    ASSERT_TRUE(WaitUntil([&] { return ticks >= 2; }));
    EXPECT_EQ(failures, std::vector<std::string>{"the clock stopped"});
}

} // namespace
