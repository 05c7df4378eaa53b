// Raw log lines back into packet texts, and JSON strings of any name.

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
        EXPECT_EQ(raw.lines, c.lines) << testing::PrintToString(std::string(c.bytes));
        EXPECT_EQ(raw.lastLineUnended, c.unended);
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
