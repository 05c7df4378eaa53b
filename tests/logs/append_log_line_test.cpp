#include "common/text.h"
#include "log_test_helpers.h"
#include "logs/append_log_line.h"
#include "support/temp_dir.h"
#include "support/test_files.h"

#include <cerrno>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <iterator>
#include <set>
#include <sys/file.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Everything below root, to show that a failed call changed nothing.
std::set<std::string> Tree(const fs::path& root) {
    std::set<std::string> entries;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        entries.insert(entry.path().string());
    }
    return entries;
}

// The ways to write one line; all of them behave alike.
struct LineWriter {
    const char* what;
    void (*write)(const std::u16string& name, std::optional<std::u16string_view> header,
                  std::u16string_view line);
};

const LineWriter kLineWriters[] = {
    {"by name",
     [](const std::u16string& name, std::optional<std::u16string_view> header,
        std::u16string_view line) {
         AppendLogLine(name, header, line);
     }},
    {"by log file",
     [](const std::u16string& name, std::optional<std::u16string_view> header,
        std::u16string_view line) {
         AppendLogLine(TLogFile(name), header, line);
     }},
    {"as a batch of one",
     [](const std::u16string& name, std::optional<std::u16string_view> header,
        std::u16string_view line) {
         const std::u16string lines[] = {std::u16string(line)};
         AppendLogLines(TLogFile(name), header, lines);
     }},
};

struct ContentCase {
    const char* what;
    std::optional<std::string> before; // no value: the file does not exist
    std::optional<std::u16string> header;
    std::u16string line;
    std::string after;
};

const ContentCase kContentCases[] = {
    {"new file gets header then line",
     {},
     u"Seconds,Minutes",
     u"1,2",
     "Seconds,Minutes\r\n1,2\r\n"},
    {"new file without header", {}, {}, u"LF", "LF\r\n"},
    {"new file, empty header is still a line", {}, u"", u"x", "\r\nx\r\n"},
    {"existing empty file gets no header", "", u"Seconds", u"1", "1\r\n"},
    {"existing lines are kept", "a\r\nb\r\n", u"Seconds", u"c", "a\r\nb\r\nc\r\n"},
    // A log ending in part of a line was cut in the middle of a write: that
    // part goes, so the new line is not glued to it.
    {"part of a line at the end is cut off", "a\r\nbc", {}, u"d", "a\r\nd\r\n"},
    {"a CR without its LF is part of a line", "a\r\nb\r", {}, u"d", "a\r\nd\r\n"},
    {"a file holding only part of its header gets it whole", "Seco", u"Seconds", u"1",
     "Seconds\r\n1\r\n"},
    {"a CR LF across the border of a 4 KiB read-back",
     "a\r\n" + std::string(5000, 'y') + "\r\n" + std::string(4095, 'z'),
     {},
     u"d",
     "a\r\n" + std::string(5000, 'y') + "\r\nd\r\n"},
    {"a tail too long to be part of one line is kept",
     std::string(70000, 'x'),
     {},
     u"d",
     std::string(70000, 'x') + "d\r\n"},
    {"empty line is only CR LF", "x\r\n", {}, u"", "x\r\n\r\n"},
    {"Latin-1, '?' beyond it",
     {},
     u"\u00B0C",
     u"5\u20AC\u00FF",
     "\xB0"
     "C\r\n5?\xFF\r\n"},
};

std::optional<std::u16string_view> HeaderOf(const std::optional<std::u16string>& header) {
    return header ? std::optional<std::u16string_view>(*header) : std::nullopt;
}

TEST(AppendLogLine, WritesExactBytes) {
    for (const LineWriter& writer : kLineWriters) {
        SCOPED_TRACE(writer.what);
        for (const ContentCase& c : kContentCases) {
            SCOPED_TRACE(c.what);
            TempDir dir;
            const fs::path file = dir / "log.csv";
            if (c.before) {
                WriteFile(file, *c.before);
            }
            writer.write(NameOf(file), HeaderOf(c.header), c.line);
            EXPECT_EQ(ReadFile(file), c.after);
        }
    }
}

struct BatchCase {
    const char* what;
    std::optional<std::string> before; // no value: the file does not exist
    std::optional<std::u16string> header;
    std::vector<std::u16string> lines;
    std::optional<std::string> after; // no value: still no file
};

const BatchCase kBatchCases[] = {
    {"new file: header once, then every line",
     {},
     u"H",
     {u"1", u"2", u"3"},
     "H\r\n1\r\n2\r\n3\r\n"},
    {"existing file: lines in order, no header",
     "a\r\n",
     u"H",
     {u"b", u"", u"c"},
     "a\r\nb\r\n\r\nc\r\n"},
    {"part of a line at the end is cut off first", "a\r\nb", {}, {u"c", u"d"}, "a\r\nc\r\nd\r\n"},
    {"no lines: no file made", {}, u"H", {}, {}},
    {"no lines: file unchanged", "a", u"H", {}, "a"},
};

TEST(AppendLogLines, WritesEveryLineInOrder) {
    for (const BatchCase& c : kBatchCases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const fs::path file = dir / "log.csv";
        if (c.before) {
            WriteFile(file, *c.before);
        }
        AppendLogLines(TLogFile(NameOf(file)), HeaderOf(c.header), c.lines);
        EXPECT_EQ(fs::exists(file), c.after.has_value());
        if (c.after) {
            EXPECT_EQ(ReadFile(file), *c.after);
        }
    }
}

TEST(TLogFile, KeepsTheNameAndItsPath) {
    const TLogFile file(u"/logs/240305,1457,0,Z\u00FCrich,Vantor,ACME.txt");
    EXPECT_EQ(file.Name(), u"/logs/240305,1457,0,Z\u00FCrich,Vantor,ACME.txt");
    EXPECT_EQ(file.Path(), "/logs/240305,1457,0,Z\xC3\xBCrich,Vantor,ACME.txt");
    EXPECT_TRUE(file.NameIsValid());
    EXPECT_FALSE(TLogFile(std::u16string(260, u'a')).NameIsValid());
    EXPECT_FALSE(TLogFile(std::u16string(u"a\0b", 3)).NameIsValid());
}

TEST(AppendLogLine, HeaderOnlyWhenTheCallCreatesTheFile) {
    TempDir dir;
    const fs::path file = dir / "240305,1457,0,Z\u00FCrich,Vantor,ACME.csv";
    for (const char16_t* line : {u"1", u"2", u"3"}) {
        AppendLogLine(NameOf(file), u"H", line);
    }
    EXPECT_EQ(ReadFile(file), "H\r\n1\r\n2\r\n3\r\n");
}

TEST(AppendLogLine, LongestNameIs259Characters) {
    TempDir dir;
    const std::string folder = dir.path().string() + "/";
    const std::string name259 = folder + std::string(259 - folder.size(), 'a');
    const std::string name260 = folder + std::string(260 - folder.size(), 'a');

    for (const LineWriter& writer : kLineWriters) {
        SCOPED_TRACE(writer.what);
        const auto [code, message] = ErrorOf([&] { writer.write(FromUtf8(name260), {}, u"x"); });
        EXPECT_EQ(code, 3);
        EXPECT_EQ(message, "Invalid file name - " + name260);
        EXPECT_TRUE(fs::is_empty(dir.path()));

        writer.write(FromUtf8(name259), {}, u"x");
        EXPECT_EQ(ReadFile(name259), "x\r\n");
        fs::remove(name259);
    }
}

struct ErrorCase {
    const char* what;
    std::function<std::u16string(const TempDir&)> name;
    int code;
    std::string message; // empty: "Invalid file name - <name>"
};

const ErrorCase kErrorCases[] = {
    {"missing folder", [](const TempDir& d) { return NameOf(d / "missing \u00B0" / "log.txt"); }, 3,
     ""},
    {"a file where the folder should be",
     [](const TempDir& d) {
         WriteFile(d / "plain.txt", "keep");
         return NameOf(d / "plain.txt" / "log.txt");
     },
     3, ""},
    {"NUL inside the name", [](const TempDir& d) { return NameOf(d / "log") + u'\0' + u".txt"; }, 3,
     ""},
    {"name of a folder",
     [](const TempDir& d) {
         fs::create_directory(d / "folder.txt");
         return NameOf(d / "folder.txt");
     },
     5, "File access denied"},
    {"disk full", [](const TempDir&) { return std::u16string(u"/dev/full"); }, 112,
     "I/O error 112"},
};

TEST(AppendLogLine, FailuresRaiseTheirCodeAndChangeNothing) {
    for (const ErrorCase& c : kErrorCases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::u16string name = c.name(dir);
        const auto before = Tree(dir.path());

        for (const LineWriter& writer : kLineWriters) {
            SCOPED_TRACE(writer.what);
            const auto [code, message] = ErrorOf([&] { writer.write(name, u"H", u"line"); });
            EXPECT_EQ(code, c.code);
            // what() is a C string: a name with a NUL shows up to the NUL.
            const std::string shownName = ToUtf8(name).c_str();
            EXPECT_EQ(message, c.message.empty() ? "Invalid file name - " + shownName : c.message);
            EXPECT_EQ(Tree(dir.path()), before);
        }
    }
}

TEST(AppendLogLine, FileHeldByAnotherWriterFailsWith32) {
    TempDir dir;
    const fs::path file = dir / "log.txt";
    WriteFile(file, "a\r\n");
    const int holder = ::open(file.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(::flock(holder, LOCK_EX), 0);

    const auto [code, message] = ErrorOf([&] { AppendLogLine(NameOf(file), {}, u"b"); });
    EXPECT_EQ(code, 32);
    EXPECT_EQ(message, "I/O error 32");
    EXPECT_EQ(ReadFile(file), "a\r\n");

    // Once the other writer lets go, the next call works: no state is kept.
    ::close(holder);
    AppendLogLine(NameOf(file), {}, u"b");
    EXPECT_EQ(ReadFile(file), "a\r\nb\r\n");
}

TEST(AppendLogLine, ReadOnlyFileOrFolderIsAccessDenied) {
    TempDir dir;
    const fs::path readOnlyFile = dir / "old.txt";
    WriteFile(readOnlyFile, "a\r\n");
    fs::permissions(readOnlyFile, fs::perms::owner_read);
    const fs::path readOnlyFolder = dir / "locked";
    fs::create_directory(readOnlyFolder);
    fs::permissions(readOnlyFolder, fs::perms::owner_read | fs::perms::owner_exec);
    if (::access(readOnlyFile.c_str(), W_OK) == 0) {
        GTEST_SKIP() << "permission bits are not enforced for this user";
    }

    for (const fs::path& file : {readOnlyFile, readOnlyFolder / "new.txt"}) {
        SCOPED_TRACE(file.string());
        const auto [code, message] = ErrorOf([&] { AppendLogLine(NameOf(file), u"H", u"b"); });
        EXPECT_EQ(code, 5);
        EXPECT_EQ(message, "File access denied");
    }
    EXPECT_EQ(ReadFile(readOnlyFile), "a\r\n");
    EXPECT_TRUE(fs::is_empty(readOnlyFolder));
}

// Failures that a test cannot bring about on purpose (a file vanishing
// between the existence test and the open, the process out of descriptors).
TEST(EInOutError, ErrnoBecomesTheCodeTheUserSees) {
    const struct {
        int err;
        int code;
        std::string message;
    } cases[] = {
        {ENOENT, 2, "The specified file was not found"},
        {ENOTDIR, 3, "Invalid file name - a/b"},
        {ENAMETOOLONG, 3, "Invalid file name - a/b"},
        {EMFILE, 4, "Too many open files"},
        {ENFILE, 4, "Too many open files"},
        {EACCES, 5, "File access denied"},
        {EPERM, 5, "File access denied"},
        {EROFS, 5, "File access denied"},
        {EISDIR, 5, "File access denied"},
        {ENOSPC, 112, "I/O error 112"},
        {EDQUOT, 112, "I/O error 112"},
        {EIO, 1117, "I/O error 1117"},
        {ELOOP, ELOOP, "I/O error " + std::to_string(ELOOP)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.err);
        const EInOutError e = EInOutError::FromErrno(c.err, u"a/b");
        EXPECT_EQ(e.ErrorCode(), c.code);
        EXPECT_EQ(std::string(e.what()), c.message);
    }
}

} // namespace
