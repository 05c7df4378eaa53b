// Raw log lines back into packet texts, whole or as they come in blocks, the
// line ends a raw log must have, and JSON strings of any name.

#include "tools/irigcheck/raw_log.h"
#include "tools/irigcheck/summary_text.h"

#include <gtest/gtest.h>

namespace {

using namespace std::string_view_literals;

TEST(SplitRawLines, EveryCrLfEndsOnePacket) {
    const struct {
        std::string_view bytes;
        std::vector<std::string_view> lines;
        bool unended;
    } cases[] = {
        {""sv, {}, false},
        {"0110\r\nM\r\n"sv, {"0110"sv, "M"sv}, false},
        {"\r\n\r\n"sv, {""sv, ""sv}, false},
        // A line feed inside a packet stays in it, even right before its end.
        {"1\n0\r\n\n\r\n"sv, {"1\n0"sv, "\n"sv}, false},
        {"x\r\r\n"sv, {"x\r"sv}, false},
        {"\0\xB0\r\n"sv, {"\0\xB0"sv}, false},
        {"0110\r\n01"sv, {"0110"sv, "01"sv}, true},
        {"0110\r"sv, {"0110\r"sv}, true},
    };
    for (const auto& c : cases) {
        const TRawLines raw = SplitRawLines(c.bytes);
        EXPECT_EQ(raw.Lines, c.lines) << testing::PrintToString(std::string(c.bytes));
        EXPECT_EQ(raw.LastLineUnended, c.unended);
    }
}

struct TSplit {
    std::vector<std::string> lines;
    bool unended = false;
};

// The lines as the splitter hands them over when the bytes come in blocks of
// `blockSize` bytes.
TSplit SplitInBlocks(std::string_view bytes, size_t blockSize) {
    TSplit split;
    TRawLineSplitter splitter;
    const auto onLine = [&split](std::string_view line) {
        split.lines.emplace_back(line);
    };
    for (size_t at = 0; at < bytes.size(); at += blockSize) {
        splitter.Feed(bytes.substr(at, blockSize), onLine);
    }
    split.unended = splitter.Finish(onLine);
    return split;
}

// Every block border falls somewhere: inside a line, between its CR and its
// LF, right after a CR that ends no line, right after a line end.
TEST(RawLineSplitter, BlocksOfAnySizeCutAsTheWholeBytes) {
    const std::string_view cases[] = {
        ""sv,
        "0110\r\nM\r\n"sv,
        "\r\n\r\n\r\n"sv,
        "1\n0\r\n\n\r\nx\r\r\n\r\r\r\n"sv,
        "\0\xB0\r\n0\r1\r\n"sv,
        "0110\r\n01"sv,
        "0110\r\nM\r"sv,
        "\n\r\n\r"sv,
    };
    for (const std::string_view bytes : cases) {
        const TRawLines whole = SplitRawLines(bytes);
        const std::vector<std::string> expected(whole.Lines.begin(), whole.Lines.end());
        for (size_t blockSize = 1; blockSize <= bytes.size() + 1; ++blockSize) {
            SCOPED_TRACE(testing::PrintToString(std::string(bytes)) + " in blocks of " +
                         std::to_string(blockSize));
            const TSplit split = SplitInBlocks(bytes, blockSize);
            EXPECT_EQ(split.lines, expected);
            EXPECT_EQ(split.unended, whole.LastLineUnended);
        }
    }
}

// A line longer than the bound is its last bytes, in whatever blocks it
// comes, and the lines after it are whole.
TEST(RawLineSplitter, AnOverlongLineIsItsLastBytes) {
    constexpr size_t Max = TRawLineSplitter::MaxLineLength;
    const std::string longLine = std::string(3 * Max + 5, '0') + "M" + std::string(Max - 1, '1');
    const std::string kept = "M" + std::string(Max - 1, '1');
    const std::string bytes = "01\r\n" + longLine + "\r\nM\r\n" + longLine;
    for (const size_t blockSize : {size_t{1000}, size_t{4096}, RawLogBlockSize, bytes.size()}) {
        SCOPED_TRACE(blockSize);
        const TSplit split = SplitInBlocks(bytes, blockSize);
        EXPECT_EQ(split.lines, (std::vector<std::string>{"01", kept, "M", kept}));
        EXPECT_TRUE(split.unended);
    }
}

TEST(LineEndProblem, OnlyCrLfOrNoLineEndAtAllPasses) {
    const struct {
        std::string_view head;
        std::string_view problem;
    } cases[] = {
        {""sv, ""sv},
        {"0110"sv, ""sv},
        {"0110\r\nM\r\n"sv, ""sv},
        // A line feed inside a packet is no line end of its own.
        {"01\n10\r\n"sv, ""sv},
        {"0110\nM\n"sv, "lines end in LF only: is this a raw log written by irigmon?"sv},
        {"\n"sv, "lines end in LF only: is this a raw log written by irigmon?"sv},
        {"0110\rM\r"sv, "lines end in CR only: is this a raw log written by irigmon?"sv},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LineEndProblem(c.head), c.problem) << testing::PrintToString(std::string(c.head));
    }
}

TEST(JsonString, EscapesWhatJsonRequires) {
    const struct {
        std::string_view text;
        std::string json;
    } cases[] = {
        {"plain.txt"sv, R"("plain.txt")"},
        {"a\"b\\c"sv, R"("a\"b\\c")"},
        {"\n\r\t\x01\x1f"sv, R"("\n\r\t\u0001\u001f")"},
        {"\0"sv, R"("\u0000")"},
        {"\xC2\xB0 stays"sv, "\"\xC2\xB0 stays\""},
        // Not UTF-8: the byte is taken as its Latin-1 character.
        {"\xB0 and \xFF"sv, "\"\xC2\xB0 and \xC3\xBF\""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(JsonString(c.text), c.json) << c.json;
    }
}

} // namespace
