#include "running_monitor.h"

#include <sys/mount.h>
#include <unistd.h>

namespace {

using FaultSuite = RunningMonitor;

TEST_F(FaultSuite, LogFolderRemovedAndRecreated) {
    constexpr int frames = 30;
    WriteSettings();
    StartSimulator(frames, FirstFrameUtc);
    StartWindow();
    ASSERT_TRUE(WaitForRecords(5));

    std::filesystem::remove_all(logs);
    ASSERT_TRUE(WaitUntil([&] { return Notice().contains("lines waiting"); }, 30000));
    ASSERT_TRUE(WaitForMoreWaitingLines()) << "later lines are held back too";
    std::filesystem::create_directory(logs);

    ASSERT_TRUE(WaitUntil([&] { return SimulatorDone() && !LinesWaiting(); }, 30000))
        << Notice().toStdString();
    // The lines from before the removal went with the folder; the new files
    // hold everything from the removal on, so count from the first record kept.
    const std::string csv = ReadFile(Log(".csv"));
    const std::string firstKept = csv.substr(
        csv.find("\r\n") + 2, csv.find("\r\n", csv.find("\r\n") + 2) - csv.find("\r\n") - 2);
    int firstIndex = -1;
    for (int i = 0; i < frames; ++i) {
        if (ExpectedCsvRecord(FirstFrameUtc + i) == firstKept) {
            firstIndex = i;
        }
    }
    ASSERT_GE(firstIndex, 5) << firstKept;
    std::string expected =
        "Year,Day,Time,LSP,LS,DSP,DST,TZS,TZOffset,TZ30M,TFOM,Parity,CTQ,SBS\r\n";
    for (int i = firstIndex; i < frames; ++i) {
        expected += ExpectedCsvRecord(FirstFrameUtc + i) + "\r\n";
    }
    EXPECT_EQ(csv, expected);
    EXPECT_TRUE(answerer.texts.isEmpty());
    ExpectAliveAndIdle();
}

TEST_F(FaultSuite, DiskFillsUpAndIsFreed) {
    if (geteuid() != 0 || mount("tmpfs", logs.c_str(), "tmpfs", 0, "size=64k") != 0) {
        GTEST_SKIP() << "mounting a small tmpfs needs root (mount: " << strerror(errno) << ")";
    }
    struct Unmount {
        std::filesystem::path path;
        ~Unmount() { umount2(path.c_str(), MNT_DETACH); }
    } unmount{logs};

    constexpr int frames = 60;
    WriteSettings();
    StartSimulator(frames, FirstFrameUtc);
    StartWindow();
    ASSERT_TRUE(WaitForRecords(3));

    // Fill what is left of the disk.
    {
        std::ofstream filler(logs / "filler", std::ios::binary);
        const std::string block(4096, 'x');
        while (filler.write(block.data(), block.size()) && filler.flush()) {
        }
    }
    ASSERT_TRUE(WaitUntil([&] { return Notice().contains("I/O error 112"); }, 10000))
        << Notice().toStdString() << " / filler " << std::filesystem::file_size(logs / "filler")
        << " records " << Records();
    std::filesystem::remove(logs / "filler");

    ASSERT_TRUE(WaitUntil([&] { return SimulatorDone() && !LinesWaiting(); }, 30000))
        << Notice().toStdString();
    ExpectNoLineLost(frames);
    ExpectAliveAndIdle();
}

TEST_F(FaultSuite, LogFileMadeReadOnlyAndRestored) {
    constexpr int frames = 25;
    WriteSettings();
    StartSimulator(frames, FirstFrameUtc);
    StartWindow();
    ASSERT_TRUE(WaitForRecords(3));

    // Root writes through permission bits; the immutable flag stops it too.
    const std::string csv = Log(".csv").string();
    const bool asRoot = geteuid() == 0;
    const std::string protect =
        asRoot ? "chattr +i '" + csv + "' 2>/dev/null" : "chmod a-w '" + csv + "'";
    const std::string restore = asRoot ? "chattr -i '" + csv + "'" : "chmod u+w '" + csv + "'";
    if (std::system(protect.c_str()) != 0) {
        GTEST_SKIP() << "this file system cannot make a file read-only for root";
    }
    ASSERT_TRUE(WaitUntil([&] { return Notice().contains("File access denied"); }, 30000))
        << Notice().toStdString();
    ASSERT_TRUE(WaitForMoreWaitingLines()) << "later lines are held back too";
    ASSERT_EQ(std::system(restore.c_str()), 0);

    ASSERT_TRUE(WaitUntil([&] { return SimulatorDone() && !LinesWaiting(); }, 30000))
        << Notice().toStdString();
    ExpectNoLineLost(frames);
    ExpectAliveAndIdle();
}

TEST_F(FaultSuite, DeviceUnpluggedAndPluggedBack) {
    WriteSettings();
    StartSimulator(6, FirstFrameUtc, false);
    StartWindow();
    ASSERT_TRUE(WaitForRecords(6));
    // The simulator leaves once its frames are read: the line is gone.
    ASSERT_TRUE(WaitUntil([&] { return SimulatorDone(); }, 15000));
    ASSERT_TRUE(WaitUntil([&] { return !window->PortConnected(); }));
    EXPECT_TRUE(Notice().contains("was closed")) << Notice().toStdString();
    EXPECT_TRUE(Notice().contains("trying to open it again")) << Notice().toStdString();
    ExpectAliveAndIdle();

    // Plugged back: the same path comes back and the port opens by itself.
    StartSimulator(6, FirstFrameUtc + 6, false);
    ASSERT_TRUE(WaitUntil([&] { return window->PortConnected(); }, 6000));
    EXPECT_TRUE(Notice().contains("is open again")) << Notice().toStdString();
    EXPECT_EQ(window->findChild<QPushButton*>("btnStart")->text(), "Stop");
    ASSERT_TRUE(WaitForRecords(12));
    ExpectNoLineLost(12);
    EXPECT_TRUE(answerer.texts.isEmpty());
}

TEST_F(FaultSuite, SecondProgramHoldingThePort) {
    WriteSettings({{ESetting::GoOnlineAtStartup, "0"}});
    StartSimulator(60, FirstFrameUtc);

    // Another copy of the program, with its own settings, goes online first.
    TempDir other;
    std::filesystem::copy_file(IRIGMON_PATH, other / "irigmon");
    WriteTestSettings(other / "irigmon.ini",
                      {{ESetting::ComPort, link.string()},
                       {ESetting::DataDirectory, other.path().string() + "/"},
                       {ESetting::RememberWindowPosition, "0"}});
    QProcess holder;
    holder.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    holder.setProcessEnvironment(env);
    holder.start(QString::fromStdString((other / "irigmon").string()), {});
    ASSERT_TRUE(holder.waitForStarted(5000));
    ASSERT_TRUE(WaitUntil(
        [&] {
            for (const auto& entry : std::filesystem::directory_iterator(other.path())) {
                if (entry.path().extension() == ".txt") {
                    return true;
                }
            }
            return false;
        },
        15000))
        << "the other program never logged";

    StartWindow();
    auto* start = window->findChild<QPushButton*>("btnStart");
    start->click();
    EXPECT_EQ(answerer.texts, QStringList{"Can not open port!"});
    EXPECT_FALSE(window->PortConnected());
    ExpectAliveAndIdle();

    holder.terminate();
    ASSERT_TRUE(holder.waitForFinished(5000));
    EXPECT_EQ(start->text(), "Start") << "the port is closed";
    start->click(); // opens
    EXPECT_TRUE(window->PortConnected());
    EXPECT_EQ(answerer.texts.size(), 1) << answerer.texts.join("|").toStdString();
}

} // namespace
