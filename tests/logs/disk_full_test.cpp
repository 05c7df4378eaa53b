// The writer on a disk that really fills up: a failed call leaves the file as
// it was, so the line written again later is never behind half of itself.

#include "log_test_helpers.h"
#include "logs/append_log_line.h"
#include "logs/log_backlog.h"
#include "small_disk.h"
#include "support/test_files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <optional>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

const size_t kPage = static_cast<size_t>(::sysconf(_SC_PAGESIZE));

// firstLines followed by whole lines of '0' up to exactly size bytes.
std::string PaddedLines(std::string firstLines, size_t size) {
    while (firstLines.size() < size) {
        const size_t rest = size - firstLines.size();
        const size_t line = rest >= 82 ? 80 : rest >= 42 ? rest - 40 : rest - 2;
        firstLines += std::string(line, '0') + "\r\n";
    }
    return firstLines;
}

// What content holds behind before, or a note that it does not begin with it
// (kept short: the files here fill a page).
std::string Behind(const std::string& content, const std::string& before) {
    if (content.compare(0, before.size(), before) != 0) {
        return "<the first " + std::to_string(before.size()) + " bytes changed>";
    }
    return content.substr(before.size());
}

// True when the disk takes some but not all of bytes behind the file's end;
// the file is cut back afterwards.
bool OnlyPartFits(const fs::path& file, const std::string& bytes) {
    const int fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    const off_t size = static_cast<off_t>(fs::file_size(file));
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    const bool cut = ::ftruncate(fd, size) == 0;
    ::close(fd);
    return cut && n > 0 && static_cast<size_t>(n) < bytes.size();
}

struct MidLineCase {
    const char* what;
    std::optional<std::u16string> header;
    std::string firstLines;
    std::u16string line;
    size_t room; // bytes left on the disk, fewer than the line needs
};

const MidLineCase kMidLineCases[] = {
    {"raw packet", std::nullopt, "M\r\n0110\r\n",
     u"01100101M001001100M010001000M000100100M000000000M000101000M000111010M", 10},
    {"CSV record", CsvHeaderLine,
     ToLatin1(CsvHeaderLine) + "\r\n" + ToLatin1(CsvRecordLine) + "\r\n", CsvRecordLine, 7},
    {"room for the line but not its line end", std::nullopt, "", u"0110", 5},
};

TEST(AppendLogLineOnAFullDisk, ALineThatFitsOnlyPartlyLeavesTheFileAsItWas) {
    TSmallDisk disk;
    if (!disk.Mounted()) {
        GTEST_SKIP() << disk.WhyNot();
    }
    for (const MidLineCase& c : kMidLineCases) {
        SCOPED_TRACE(c.what);
        const fs::path log = disk / "240305,1457,0,Richmond,Vantor,ACME.log";
        const std::string before = PaddedLines(c.firstLines, kPage - c.room);
        WriteFile(log, before);
        disk.Fill();
        const std::string lineBytes = ToLatin1(c.line) + "\r\n";
        ASSERT_TRUE(OnlyPartFits(log, lineBytes));

        std::optional<std::u16string_view> header;
        if (c.header) {
            header = *c.header;
        }
        const auto [code, message] = ErrorOf([&] { AppendLogLine(NameOf(log), header, c.line); });
        EXPECT_EQ(code, 112);
        EXPECT_EQ(message, "I/O error 112");
        EXPECT_EQ(Behind(ReadFile(log), before), "") << "no partial line left behind";

        disk.Free();
        AppendLogLine(NameOf(log), header, c.line);
        EXPECT_EQ(Behind(ReadFile(log), before), lineBytes);
        fs::remove(log);
    }
}

TEST(AppendLogLineOnAFullDisk, ABatchThatFitsOnlyPartlyLeavesNoneOfItsLines) {
    TSmallDisk disk;
    if (!disk.Mounted()) {
        GTEST_SKIP() << disk.WhyNot();
    }
    const fs::path log = disk / "240305,1457,0,Richmond,Vantor,ACME.txt";
    const std::vector<std::u16string> lines = {u"0110", u"M", u"0110010", u"M"};
    const std::string lineBytes = "0110\r\nM\r\n0110010\r\nM\r\n";
    // Room for the first two lines and the start of the third.
    const std::string before = PaddedLines("M\r\n", kPage - 12);
    WriteFile(log, before);
    disk.Fill();
    ASSERT_TRUE(OnlyPartFits(log, lineBytes));

    const auto [code, message] = ErrorOf([&] { AppendLogLines(TLogFile(NameOf(log)), {}, lines); });
    EXPECT_EQ(code, 112);
    EXPECT_EQ(Behind(ReadFile(log), before), "") << "all of the batch or nothing";

    disk.Free();
    AppendLogLines(TLogFile(NameOf(log)), {}, lines);
    EXPECT_EQ(Behind(ReadFile(log), before), lineBytes);
}

TEST(AppendLogLineOnAFullDisk, ALogCreatedOnAFullDiskIsRemovedAgain) {
    TSmallDisk disk;
    if (!disk.Mounted()) {
        GTEST_SKIP() << disk.WhyNot();
    }
    const fs::path csv = disk / "240305,1457,0,Richmond,Vantor,ACME.csv";
    disk.Fill();

    const auto [code, message] =
        ErrorOf([&] { AppendLogLine(NameOf(csv), CsvHeaderLine, CsvRecordLine); });
    EXPECT_EQ(code, 112);
    EXPECT_FALSE(fs::exists(csv)) << "a file without its header would keep none for good";

    disk.Free();
    AppendLogLine(NameOf(csv), CsvHeaderLine, CsvRecordLine);
    EXPECT_EQ(ReadFile(csv), ToLatin1(CsvHeaderLine) + "\r\n" + ToLatin1(CsvRecordLine) + "\r\n");
}

TEST(AppendLogLineOnAFullDisk, TheBacklogWritesAWaitingLineWholeOnceThereIsRoom) {
    TSmallDisk disk;
    if (!disk.Mounted()) {
        GTEST_SKIP() << disk.WhyNot();
    }
    const fs::path csv = disk / "240305,1457,0,Richmond,Vantor,ACME.csv";
    const fs::path raw = disk / "240305,1457,0,Richmond,Vantor,ACME.txt";
    const std::string before =
        PaddedLines(ToLatin1(CsvHeaderLine) + "\r\n" + ToLatin1(CsvRecordLine) + "\r\n", kPage - 9);
    WriteFile(csv, before);
    disk.Fill();
    TLogBacklog backlog;

    const TLogFile csvLog(NameOf(csv));
    backlog.AppendLines(csvLog, CsvHeaderLine,
                        TLines{u"18,028,12:34:57,0,0,0,1,1,5,0,0,0,0,45297"});
    backlog.AppendLines(TLogFile(NameOf(raw)), std::nullopt, TLines{u"M"});
    backlog.AppendLines(csvLog, CsvHeaderLine,
                        TLines{u"18,028,12:34:58,0,0,0,1,1,5,0,0,0,0,45298"});
    EXPECT_EQ(backlog.WaitingLines(), 3u);
    EXPECT_EQ(backlog.LastErrorCode(), 112);
    EXPECT_EQ(Behind(ReadFile(csv), before), "");
    EXPECT_FALSE(fs::exists(raw));

    disk.Free();
    EXPECT_TRUE(backlog.Flush());
    EXPECT_EQ(Behind(ReadFile(csv), before), "18,028,12:34:57,0,0,0,1,1,5,0,0,0,0,45297\r\n"
                                             "18,028,12:34:58,0,0,0,1,1,5,0,0,0,0,45298\r\n");
    EXPECT_EQ(ReadFile(raw), "M\r\n");
}

} // namespace
