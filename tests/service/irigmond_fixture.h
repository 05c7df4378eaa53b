#pragma once
// The built irigmond run on a settings file in a temporary folder, logging
// into its own folder there, listening to the simulator on a pseudo-terminal.

#include "running_program.h"
#include "support/child_process.h"
#include "support/temp_dir.h"
#include "support/test_files.h"
#include "support/test_settings.h"

#include <algorithm>
#include <ctime>
#include <gtest/gtest.h>
#include <memory>

inline const std::string kIrigmond = IRIGMOND_PATH;

class IrigmondTest : public ::testing::Test {
protected:
    void SetUp() override { std::filesystem::create_directory(Logs()); }

    std::filesystem::path Settings() const { return dir / "site.ini"; }
    std::filesystem::path Logs() const { return dir / "logs"; }
    // Where a simulator keeps the link to its terminal.
    std::filesystem::path Link(const std::string& name = "tty") const { return dir / name; }

    // The port is the simulator's link, the logs go to Logs(), and the names
    // change half an hour from now, not during the test; then `more`.
    void WriteSettings(const std::vector<TestSetting>& more = {}) const {
        const int minute = static_cast<int>((std::time(nullptr) / 60 + 30) % 60);
        std::vector<TestSetting> settings = {
            {ESetting::ComPort, Link().string()},
            {ESetting::DataDirectory, Logs().string() + "/"},
            {ESetting::GoOnlineAtStartup, "0"},
            {ESetting::LogStartMinute, (minute < 10 ? "0" : "") + std::to_string(minute)},
        };
        settings.insert(settings.end(), more.begin(), more.end());
        WriteTestSettings(Settings(), settings);
    }

    std::unique_ptr<TRunningProgram> Start(std::vector<std::string> options = {}) const {
        options.insert(options.begin(), {kIrigmond, "--settings", Settings().string()});
        return std::make_unique<TRunningProgram>(options, dir.path());
    }

    ChildResult RunToTheEnd(std::vector<std::string> options) const {
        options.insert(options.begin(), kIrigmond);
        return RunToEnd(options);
    }

    std::vector<std::filesystem::path> LogsEndingIn(const std::string& ending) const {
        std::vector<std::filesystem::path> logs;
        for (const auto& entry : std::filesystem::directory_iterator(Logs())) {
            const std::string name = entry.path().filename().string();
            if (name.ends_with(ending) && !(ending == ".csv" && name.ends_with(".health.csv"))) {
                logs.push_back(entry.path());
            }
        }
        std::sort(logs.begin(), logs.end());
        return logs;
    }

    // The records of every decoded log, in the order of the logs' names, each
    // checked to follow the log's header.
    std::vector<std::string> CsvRecords() const {
        std::vector<std::string> records;
        for (const auto& log : LogsEndingIn(".csv")) {
            const std::string text = ReadFile(log);
            size_t at = text.find("\r\n");
            EXPECT_EQ(text.substr(0, at), "Year,Day,Time,LSP,LS,DSP,DST,TZS,TZOffset,TZ30M,TFOM,"
                                          "Parity,CTQ,SBS");
            for (size_t next = 0; at != std::string::npos && at + 2 < text.size(); at = next) {
                next = text.find("\r\n", at + 2);
                records.push_back(text.substr(at + 2, next - at - 2));
            }
        }
        return records;
    }

    TempDir dir;
};

// One field of a CSV record, counted from 0 (TFOM is 10, SBS 13).
inline std::string Field(const std::string& record, int index) {
    size_t begin = 0;
    for (int i = 0; i < index; ++i) {
        begin = record.find(',', begin) + 1;
    }
    return record.substr(begin, record.find(',', begin) - begin);
}

// Each record one second after the one before (day and seconds of the day).
inline bool Consecutive(const std::vector<std::string>& records) {
    for (size_t i = 1; i < records.size(); ++i) {
        const auto second = [](const std::string& r) {
            return std::stoll(Field(r, 1)) * 86400 + std::stoll(Field(r, 13));
        };
        if (second(records[i]) != second(records[i - 1]) + 1) {
            ADD_FAILURE() << records[i - 1] << " is followed by " << records[i];
            return false;
        }
    }
    return true;
}
