// Settings files that hold nothing usable or far too much, met by the real
// window: it runs on what it read, says so in its notice, and stays
// responsive however large the file is.

#include "running_monitor.h"

#include <chrono>
#include <iostream>

namespace {

using SettingsLoadFaults = RunningMonitor;

TEST_F(SettingsLoadFaults, FileWithoutSettingsRunsOnTheDefaultsAndSaysSo) {
    for (const std::string& bytes : {std::string(), std::string("\0\xFF\x01[\x80", 5)}) {
        SCOPED_TRACE(bytes.size());
        std::ofstream(dir / "irigmon.ini", std::ios::binary | std::ios::trunc) << bytes;
        answerer.texts.clear();
        StartWindow();
        // The defaults name COM1, which cannot be opened here.
        ASSERT_TRUE(WaitUntil([&] { return !answerer.texts.isEmpty(); }));
        EXPECT_EQ(StatusText(*window, "lblConnection"), "COM1 closed");
        EXPECT_TRUE(Notice().contains("irigmon.ini holds no settings: the defaults are used"))
            << Notice().toStdString();
        ExpectAliveAndIdle();
        window.reset();
    }
}

TEST_F(SettingsLoadFaults, HugeFileIsReadOnceAndTheWindowSaysSo) {
    // The keys come last, after 32 MiB of comments: each read of a value
    // would have to go through all of it.
    std::string big;
    const std::string filler = "; a long comment line that fills the settings file up\r\n";
    while (big.size() < 32 * 1024 * 1024) {
        big += filler;
    }
    big += "[General]\r\nCom port=" + link.string() + "\r\nData Directory=" + logs.string() +
           "/\r\nRemember Window Position=0\r\n";
    std::ofstream(dir / "irigmon.ini", std::ios::binary) << big;
    StartSimulator(3, FirstFrameUtc, false);
    const auto started = std::chrono::steady_clock::now();
    StartWindow();
    std::cout << "[ timing   ] settings applied after "
              << std::chrono::duration_cast<std::chrono::milliseconds>(
                     std::chrono::steady_clock::now() - started)
                     .count()
              << " ms\n";
    ASSERT_TRUE(WaitForRecords(3)) << Notice().toStdString();
    ExpectNoLineLost(3);
    EXPECT_TRUE(answerer.texts.isEmpty());
    EXPECT_TRUE(
        Notice().contains("is larger than 1 MiB (" + QString::number(big.size()) + " bytes)"))
        << Notice().toStdString();
    ExpectAliveAndIdle();
}

} // namespace
