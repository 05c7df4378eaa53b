#include "log_test_helpers.h"
#include "logs/log_backlog.h"
#include "support/temp_dir.h"
#include "support/test_files.h"

#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Lines as the log holds them.
std::string Bytes(const std::vector<std::u16string>& lines) {
    std::string bytes;
    for (const std::u16string& line : lines) {
        bytes += ToLatin1(line) + "\r\n";
    }
    return bytes;
}

// Empty when the two are equal, else where they part (long files print short).
std::string Difference(const std::string& actual, const std::string& expected) {
    if (actual == expected) {
        return "";
    }
    size_t at = 0;
    while (at < actual.size() && at < expected.size() && actual[at] == expected[at]) {
        ++at;
    }
    return "differs from byte " + std::to_string(at) + " of " + std::to_string(expected.size()) +
           ": \"" + actual.substr(at, 40) + "\" instead of \"" + expected.substr(at, 40) + "\"";
}

// A log that cannot be written until fixed.
struct Failing {
    fs::path file;
    std::function<void()> fix;
    std::string before; // what the file holds already, if it exists
};

struct FaultCase {
    const char* what;
    std::function<Failing(const TempDir&)> make;
    int code;
    std::string message; // empty: "Invalid file name - <name>"
};

const FaultCase kFaultCases[] = {
    {"name taken by a folder",
     [](const TempDir& d) {
         const fs::path csv = d / "240305,1457,0,Richmond,Vantor,ACME.csv";
         fs::create_directory(csv);
         return Failing{csv, [csv] { fs::remove(csv); }, ""};
     },
     5, "File access denied"},
    {"folder missing",
     [](const TempDir& d) {
         const fs::path folder = d / "gone";
         return Failing{folder / "240305,1457,0,Richmond,Vantor,ACME.csv",
                        [folder] { fs::create_directory(folder); }, ""};
     },
     3, ""},
    {"file held by another writer",
     [](const TempDir& d) {
         const fs::path csv = d / "240305,1457,0,Richmond,Vantor,ACME.csv";
         WriteFile(csv, "H\r\n0\r\n");
         const int holder = ::open(csv.c_str(), O_RDONLY | O_CLOEXEC);
         ::flock(holder, LOCK_EX);
         return Failing{csv, [holder] { ::close(holder); }, "H\r\n0\r\n"};
     },
     32, "I/O error 32"},
};

TEST(TLogBacklog, AFailingFileHoldsBackOnlyItsOwnLines) {
    for (const FaultCase& c : kFaultCases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const Failing csv = c.make(dir);
        const TLogFile csvLog(NameOf(csv.file));
        // The raw log of this hour, then that of the next.
        const fs::path raw1 = dir / "240305,1457,0,Richmond,Vantor,ACME.txt";
        const fs::path raw2 = dir / "240305,1557,0,Richmond,Vantor,ACME.txt";
        TLogBacklog backlog;

        std::vector<std::u16string> records, packets1, packets2;
        for (int i = 1; i <= 6; ++i) {
            const std::u16string n = FromUtf8(std::to_string(i));
            records.push_back(u"record " + n);
            backlog.AppendLines(csvLog, u"H", TLines{records.back()});
            auto& packets = i <= 3 ? packets1 : packets2;
            packets.push_back(u"packet " + n);
            backlog.AppendLines(TLogFile(NameOf(i <= 3 ? raw1 : raw2)), std::nullopt,
                                TLines{packets.back()});
        }

        EXPECT_EQ(ReadFile(raw1), Bytes(packets1));
        EXPECT_EQ(ReadFile(raw2), Bytes(packets2));
        EXPECT_EQ(backlog.WaitingLines(), 6u);
        EXPECT_EQ(backlog.DroppedLines(), 0u);
        const std::string message =
            c.message.empty() ? "Invalid file name - " + csv.file.string() : c.message;
        const std::vector<TLogFileState> held = backlog.HeldBackFiles();
        ASSERT_EQ(held.size(), 1u);
        EXPECT_EQ(held[0].FileName, csvLog.Name());
        EXPECT_EQ(held[0].WaitingLines, 6u);
        EXPECT_EQ(held[0].LastError, message);
        EXPECT_EQ(held[0].LastErrorCode, c.code);
        EXPECT_EQ(backlog.LastError(), message);
        EXPECT_EQ(backlog.LastErrorCode(), c.code);
        EXPECT_EQ(backlog.LastErrorFile(), csvLog.Name());
        EXPECT_EQ(backlog.WaitingFiles(), std::deque<std::u16string>{csvLog.Name()});

        csv.fix();
        EXPECT_TRUE(backlog.Flush());
        const std::string start = csv.before.empty() ? "H\r\n" : csv.before;
        EXPECT_EQ(ReadFile(csv.file), start + Bytes(records));
        EXPECT_EQ(backlog.WaitingLines(), 0u);
        EXPECT_TRUE(backlog.HeldBackFiles().empty());
        EXPECT_EQ(backlog.LastError(), "");
        EXPECT_EQ(backlog.LastErrorCode(), 0);
        EXPECT_EQ(backlog.LastErrorFile(), u"");
    }
}

TEST(TLogBacklog, ABatchThatCannotBeWrittenWaitsInOrder) {
    TempDir dir;
    const fs::path folder = dir / "logs";
    const TLogFile csv(NameOf(folder / "log.csv"));
    const TLogFile raw(NameOf(dir / "log.txt"));
    TLogBacklog backlog;

    backlog.AppendLines(csv, u"H", TLines{u"1", u"2", u"3"});
    backlog.AppendLines(raw, std::nullopt, TLines{u"a", u"b"});
    backlog.AppendLines(csv, u"H", TLines{u"4"});
    backlog.AppendLines(csv, u"H", TLines{u"5", u"6"});
    EXPECT_EQ(ReadFile(dir / "log.txt"), "a\r\nb\r\n");
    EXPECT_EQ(backlog.WaitingLines(), 6u);

    // Once the file can be written, its next line brings the waiting ones first.
    fs::create_directory(folder);
    backlog.AppendLines(csv, u"H", TLines{u"7"});
    EXPECT_EQ(backlog.WaitingLines(), 0u);
    EXPECT_EQ(ReadFile(folder / "log.csv"), "H\r\n1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n");
}

struct LimitCase {
    const char* what;
    TLogBacklog::TLimits limits;
};

// Lines of two bytes take their CR LF and a little bookkeeping each.
constexpr size_t kShortLineFootprint = 4 + TWaitingLines::LineOverhead;

const LimitCase kLimitCases[] = {
    {"line limit", {.MaxLines = 3}},
    {"memory limit", {.MaxBytes = 3 * kShortLineFootprint}},
};

TEST(TLogBacklog, AFullBacklogDropsTheOldestLinesWhateverTheirFile) {
    for (const LimitCase& c : kLimitCases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const TLogFile a(NameOf(dir / "a" / "log.csv"));
        const TLogFile b(NameOf(dir / "b" / "log.csv"));
        TLogBacklog backlog(c.limits);

        backlog.AppendLines(a, u"H", TLines{u"a1"});
        backlog.AppendLines(b, u"H", TLines{u"b1"});
        backlog.AppendLines(a, u"H", TLines{u"a2"});
        backlog.AppendLines(b, u"H", TLines{u"b2"});
        backlog.AppendLines(a, u"H", TLines{u"a3"});
        EXPECT_EQ(backlog.WaitingLines(), 3u);
        EXPECT_EQ(backlog.WaitingBytes(), 3 * kShortLineFootprint);
        EXPECT_EQ(backlog.DroppedLines(), 2u);
        const std::vector<TLogFileState> held = backlog.HeldBackFiles();
        ASSERT_EQ(held.size(), 2u);
        EXPECT_EQ(held[0].FileName, a.Name()) << "a2 is the oldest line left";
        EXPECT_EQ(held[0].WaitingLines, 2u);
        EXPECT_EQ(held[1].WaitingLines, 1u);

        fs::create_directory(dir / "a");
        fs::create_directory(dir / "b");
        EXPECT_TRUE(backlog.Flush());
        EXPECT_EQ(ReadFile(dir / "a" / "log.csv"), "H\r\na2\r\na3\r\n");
        EXPECT_EQ(ReadFile(dir / "b" / "log.csv"), "H\r\nb2\r\n");
        EXPECT_EQ(backlog.DroppedLines(), 2u) << "the count of lost lines stays";
    }
}

TEST(TLogBacklog, FlushGoesOnPastAFileThatStillFails) {
    TempDir dir;
    const TLogFile a(NameOf(dir / "a" / "log.txt"));
    const TLogFile b(NameOf(dir / "b.txt"));
    fs::create_directory(dir / "b.txt");
    TLogBacklog backlog;
    backlog.AppendLines(a, std::nullopt, TLines{u"a1"});
    backlog.AppendLines(b, std::nullopt, TLines{u"b1"});
    EXPECT_EQ(backlog.LastErrorFile(), b.Name()) << "the most recent failure";
    EXPECT_EQ(backlog.LastErrorCode(), 5);

    fs::remove(dir / "b.txt");
    EXPECT_FALSE(backlog.Flush());
    EXPECT_EQ(ReadFile(dir / "b.txt"), "b1\r\n");
    EXPECT_EQ(backlog.WaitingFiles(), std::deque<std::u16string>{a.Name()});
    EXPECT_EQ(backlog.LastErrorFile(), a.Name());
    EXPECT_EQ(backlog.LastErrorCode(), 3);
}

TEST(TLogBacklog, EveryFlushGetsSomewhereEvenWithoutTime) {
    TempDir dir;
    TLogBacklog backlog({.FlushBudget = std::chrono::milliseconds(0)});
    std::vector<TLogFile> files;
    for (const char* name : {"a", "b", "c"}) {
        files.emplace_back(NameOf(dir / name / "log.txt"));
        backlog.AppendLines(files.back(), std::nullopt, TLines{u"x"});
        backlog.AppendLines(files.back(), std::nullopt, TLines{u"y"});
    }
    for (const char* name : {"a", "b", "c"}) {
        fs::create_directory(dir / name);
    }
    for (size_t waiting = 6; waiting > 0;) {
        backlog.Flush();
        ASSERT_LT(backlog.WaitingLines(), waiting);
        waiting = backlog.WaitingLines();
    }
    for (const char* name : {"a", "b", "c"}) {
        EXPECT_EQ(ReadFile(dir / name / "log.txt"), "x\r\ny\r\n");
    }
}

TEST(TLogBacklog, ALongBacklogIsWrittenWholeAndInOrder) {
    // More than one catch-up write holds, and far more lines than may wait.
    TempDir dir;
    const TLogFile log(NameOf(dir / "logs" / "log.txt"));
    constexpr int kLines = 20'000;
    constexpr size_t kKept = 12'000;
    TLogBacklog backlog({.MaxLines = kKept});
    std::vector<std::u16string> lines;
    for (int i = 0; i < kLines; ++i) {
        lines.push_back(u"01100101M001001100M " + FromUtf8(std::to_string(i)));
        backlog.AppendLines(log, std::nullopt, TLines{lines.back()});
    }
    EXPECT_EQ(backlog.WaitingLines(), kKept);
    EXPECT_EQ(backlog.DroppedLines(), kLines - kKept);

    fs::create_directory(dir / "logs");
    EXPECT_TRUE(backlog.Flush(true));
    EXPECT_EQ(Difference(ReadFile(dir / "logs" / "log.txt"),
                         Bytes(std::vector<std::u16string>(lines.end() - kKept, lines.end()))),
              "");
    EXPECT_EQ(backlog.WaitingBytes(), 0u);
}

} // namespace
