// The real program starts without the libraries of what it has not used: a
// copy of the built irigmon, offscreen, on the simulator's pseudo-terminal,
// has neither Qt Charts nor Qt Network mapped once its first record is
// logged; a Metrics Address set at start brings in Qt Network alone.

#include "service/http_get.h"
#include "service/running_program.h"
#include "support/simulator_on_pty.h"
#include "support/temp_dir.h"
#include "support/test_files.h"
#include "support/test_settings.h"

#include <csignal>
#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

// Whether the process has a library of that name mapped ("libQt6Charts.so").
bool Maps(pid_t pid, const std::string& library) {
    return ReadFile("/proc/" + std::to_string(pid) + "/maps").find("/" + library) !=
           std::string::npos;
}

class StartProgram : public ::testing::Test {
protected:
    // The program and its modules in a folder of their own, with the settings
    // beside them that the copy reads.
    void SetUp() override {
        fs::create_directory(logs);
        for (const char* file : {IRIGMON_PATH, TREND_MODULE_PATH, METRICS_MODULE_PATH}) {
            fs::copy_file(file, dir / fs::path(file).filename().string());
        }
    }

    void WriteSettings(const std::vector<TestSetting>& extra) {
        std::vector<TestSetting> settings = {{ESetting::ComPort, link.string()},
                                             {ESetting::DataDirectory, logs.string() + "/"},
                                             {ESetting::GoOnlineAtStartup, "1"},
                                             {ESetting::RememberWindowPosition, "0"},
                                             {ESetting::LogRawData, "1"}};
        settings.insert(settings.end(), extra.begin(), extra.end());
        WriteTestSettings(dir / "irigmon.ini", settings);
    }

    bool RawLineLogged() const {
        for (const auto& entry : fs::directory_iterator(logs)) {
            if (entry.path().extension() == ".txt" && fs::file_size(entry.path()) > 0) {
                return true;
            }
        }
        return false;
    }

    TempDir dir;
    fs::path logs = dir / "logs";
    fs::path link = dir / "tty";
};

TEST_F(StartProgram, MapsNeitherChartsNorNetworkUntilUsed) {
    SimulatorOnPty simulator(link, {});
    const uint16_t port = FreeTcpPort();
    struct TCase {
        const char* name;
        std::vector<TestSetting> settings;
        bool network;
    } cases[] = {
        {"no Metrics Address", {}, false},
        {"Metrics Address at start",
         {{ESetting::MetricsAddress, "127.0.0.1:" + std::to_string(port)}},
         true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(logs);
        fs::create_directory(logs);
        WriteSettings(c.settings);
        TRunningProgram program({(dir / "irigmon").string()}, dir.path());
        ASSERT_TRUE(WaitUntil([&] { return RawLineLogged(); })) << program.Err();
        if (c.network) {
            ASSERT_TRUE(WaitUntil([&] { return HttpGet(port, "/metrics").Status == 200; }))
                << program.Err();
        }
        EXPECT_TRUE(Maps(program.Pid(), "libQt6Widgets.so")) << "the maps are read as they are";
        EXPECT_FALSE(Maps(program.Pid(), "libQt6Charts.so"));
        EXPECT_EQ(Maps(program.Pid(), "libQt6Network.so"), c.network);
        program.Signal(SIGTERM);
        EXPECT_EQ(program.Wait(), 0) << program.Err();
    }
}

} // namespace
