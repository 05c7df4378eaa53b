#include "settings/ini_document.h"

#include <gtest/gtest.h>
#include <optional>
#include <random>
#include <string>
#include <vector>

using namespace std::string_literals;

namespace {

// A file as people edit it by hand: comments, odd spacing, a key before any
// section, a repeated key and a repeated section, a line without '='.
const std::vector<std::string> HandEditedLines = {
    "; irigmon settings",
    "stray=before any section",
    "[General]",
    "Com port=ttyUSB0",
    "  use utc =  0  ",
    "Log Start Minute=",
    "Data Directory = \"/data/irig/\"",
    "Log Overlap",
    "Go Online at Startup=1",
    "Log Start Minute=99",
    ";Log Raw Data=0",
    "\t[ Comnames ]\t",
    "Device Name='Quillon #2'",
    "location=Rich=mond",
    "[general]",
    "Log Raw Data=0",
    "Remember Window Position=1",
};

std::string Join(const std::vector<std::string>& lines, const std::string& lineEnd,
                 bool finalLineEnd) {
    std::string out;
    for (size_t i = 0; i < lines.size(); ++i) {
        out += lines[i];
        if (i + 1 < lines.size() || finalLineEnd) {
            out += lineEnd;
        }
    }
    return out;
}

TEST(IniDocumentFind, ReadsHandEditedFileInEveryLayout) {
    struct Lookup {
        std::u16string section, key;
        std::optional<std::u16string> expected;
    };
    const std::vector<Lookup> lookups = {
        {u"General", u"Com port", u"ttyUSB0"},
        {u"GENERAL", u"Use UTC", u"0"},                  // case and blanks do not count
        {u"General", u"Log Start Minute", u""},          // present and empty; the first one wins
        {u"General", u"Data Directory", u"/data/irig/"}, // quotes are dropped
        {u"General", u"Log Overlap", std::nullopt},      // no '=': no key
        {u"General", u"Go online at Startup", u"1"},
        {u"General", u"Log Raw Data", std::nullopt}, // commented out; later [general] ignored
        {u"General", u"Remember Window Position", std::nullopt},
        {u"General", u"stray", std::nullopt},
        {u"Comnames", u"Device Name", u"Quillon #2"},
        {u" comnames ", u" Location\t", u"Rich=mond"},
        {u"Window", u"Top", std::nullopt},
    };
    struct Layout {
        const char* name;
        std::string bytes;
    };
    const std::vector<Layout> layouts = {
        {"LF", Join(HandEditedLines, "\n", true)},
        {"CR LF", Join(HandEditedLines, "\r\n", true)},
        {"CR", Join(HandEditedLines, "\r", true)},
        {"CR LF, no final line end", Join(HandEditedLines, "\r\n", false)},
        {"UTF-8 BOM", "\xEF\xBB\xBF" + Join(HandEditedLines, "\r\n", true)},
        {"Latin-1 bytes", Join(HandEditedLines, "\r\n", true) + "[x]\r\nz=\xB0\xFF\r\n"},
    };
    for (const auto& layout : layouts) {
        const TIniDocument document(layout.bytes);
        for (const auto& lookup : lookups) {
            SCOPED_TRACE(std::string(layout.name) + ": " +
                         std::string(lookup.key.begin(), lookup.key.end()));
            EXPECT_EQ(document.Find(lookup.section, lookup.key), lookup.expected);
        }
    }
}

TEST(IniDocumentFind, TakesUtf8AsUtf8AndAnythingElseAsLatin1) {
    EXPECT_EQ(TIniDocument("[a]\nk=\xC2\xB0\n").Find(u"a", u"k"), u"\u00B0");
    EXPECT_EQ(TIniDocument("[a]\nk=\xB0\n").Find(u"a", u"k"), u"\u00B0");
    EXPECT_EQ(TIniDocument("\xEF\xBB\xBF[a]\nk=1\n").Find(u"a", u"k"), u"1");
    EXPECT_EQ(TIniDocument("[\xC4rger]\nk=1\n").Find(u"\u00E4RGER", u"K"), u"1");
    EXPECT_EQ(TIniDocument("[a]\0\nk=x\0y\n"s).Find(u"a", u"k"), u"x\0y"s);
}

TEST(IniDocumentSet, ChangesOnlyWhatItMust) {
    struct Case {
        const char* what;
        std::string before;
        std::u16string section, key, value;
        std::string after;
    };
    const std::vector<Case> cases = {
        {"replace, keeping the spelling, spacing and CR LF",
         "[General]\r\n Use UTC = 1 \r\nx=y\r\n", u"general", u"use utc", u"0",
         "[General]\r\n Use UTC = 0\r\nx=y\r\n"},
        {"replace in an LF line of a mixed file", "[a]\r\nk=1\nj=2\r\n", u"a", u"j", u"3",
         "[a]\r\nk=1\nj=3\r\n"},
        {"replace with empty", "[a]\nk=1\n", u"a", u"k", u"", "[a]\nk=\n"},
        {"replace on a last line without line end", "[a]\r\nk=1", u"a", u"k", u"22", "[a]\r\nk=22"},
        {"replace the first of two keys", "[a]\nk=1\nK=2\n", u"a", u"k", u"3", "[a]\nk=3\nK=2\n"},
        {"add after the last key, before comments and the next section",
         "[a]\r\nk=1\r\n; note\r\n\r\n[b]\r\nm=2\r\n", u"a", u"New", u"v",
         "[a]\r\nk=1\r\nNew=v\r\n; note\r\n\r\n[b]\r\nm=2\r\n"},
        {"add to a section without keys", "[a]\r\n[b]\r\n", u"a", u"k", u"v",
         "[a]\r\nk=v\r\n[b]\r\n"},
        {"add to the first of two sections", "[a]\nk=1\n[A]\nz=2\n", u"A", u"z", u"3",
         "[a]\nk=1\nz=3\n[A]\nz=2\n"},
        {"add after a section line without line end", "[a]", u"a", u"k", u"v", "[a]\r\nk=v\r\n"},
        {"add a section to an LF file without final line end", "[a]\nk=1", u"b", u"k", u"v",
         "[a]\nk=1\n[b]\nk=v\n"},
        {"add a section to a mixed file", "[a]\r\nk=1\n", u"b", u"k", u"v",
         "[a]\r\nk=1\n[b]\r\nk=v\r\n"},
        {"add after lone CR line ends", "[a]\rk=1\r", u"a", u"j", u"2", "[a]\rk=1\rj=2\r\n"},
        {"new file", "", u" General ", u" Use UTC ", u"1", "[General]\r\nUse UTC=1\r\n"},
        {"a key before any section is not the section's", "k=1\n", u"a", u"k", u"2",
         "k=1\n[a]\nk=2\n"},
        {"BOM kept", "\xEF\xBB\xBF[a]\r\nk=1\r\n", u"a", u"k", u"2", "\xEF\xBB\xBF[a]\r\nk=2\r\n"},
        {"NUL bytes kept", "[a]\0\r\nk=1\r\nn=\0\r\n"s, u"a", u"k", u"2",
         "[a]\0\r\nk=2\r\nn=\0\r\n"s},
        {"Latin-1 stays Latin-1", "[a]\r\nu=1\xB0\r\nk=1\r\n", u"a", u"k", u"\u00B5s",
         "[a]\r\nu=1\xB0\r\nk=\xB5s\r\n"},
        {"Latin-1 becomes UTF-8 for a character beyond it", "[a]\r\nu=1\xB0\r\n", u"a", u"k",
         u"\u03A9", "[a]\r\nu=1\xC2\xB0\r\nk=\xCE\xA9\r\n"},
        {"Latin-1 that would pass as UTF-8 becomes UTF-8", "[a]\nu=\xC3\xB0\nk=\xB0\n", u"a", u"k",
         u"x", "[a]\nu=\xC3\x83\xC2\xB0\nk=x\n"},
        {"UTF-8 value into an ASCII file", "[a]\r\n", u"a", u"k", u"\u00B0",
         "[a]\r\nk=\xC2\xB0\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TIniDocument document(c.before);
        ASSERT_TRUE(document.Set(c.section, c.key, c.value));
        EXPECT_EQ(document.Bytes(), c.after);
        EXPECT_EQ(TIniDocument(document.Bytes()).Find(c.section, c.key), c.value);
    }
}

TEST(IniDocumentSet, RefusesWhatWouldBreakTheFile) {
    struct Case {
        std::u16string section, key, value;
    };
    const std::vector<Case> cases = {
        {u"a", u"k", u"1\r\n[b]\r\nk=2"},
        {u"a", u"k", u"1\n2"},
        {u"a", u"k", u"1\r2"},
        {u"a", u"k\nj", u"1"},
        {u"a]\n[b", u"k", u"1"},
        {u"a", u"k=j", u"1"},
        {u"a", u";k", u"1"},
        {u"a", u" [k", u"1"},
    };
    const std::string before = "[a]\r\nk=0\r\n";
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.value.begin(), c.value.end()));
        TIniDocument document(before);
        EXPECT_FALSE(document.Set(c.section, c.key, c.value));
        EXPECT_EQ(document.Bytes(), before);
    }
}

// Arbitrary bytes, rich in the characters that carry the layout.
std::string RandomFile(std::mt19937& random) {
    static const std::string alphabet = "[]=; \t\r\n\r\naAkK\0\xB0\xC3\xA9\xEF\xBB\xBF\xFF"s;
    std::uniform_int_distribution<size_t> length(0, 80);
    std::uniform_int_distribution<size_t> pick(0, alphabet.size() - 1);
    std::string bytes(length(random), '\0');
    for (char& b : bytes) {
        b = alphabet[pick(random)];
    }
    return bytes;
}

TEST(TIniDocument, ArbitraryBytesSurviveAndTakeAWrite) {
    std::mt19937 random(20240611);
    const std::vector<std::u16string> values = {u"1", u"x y", u"\u00B0", u"\u03A9", u""};
    for (int round = 0; round < 3000; ++round) {
        const std::string bytes = RandomFile(random);
        const std::u16string section = round % 3 == 0 ? u"A" : u"a";
        const std::u16string& value = values[static_cast<size_t>(round) % values.size()];
        SCOPED_TRACE(::testing::PrintToString(bytes));

        TIniDocument document(bytes);
        ASSERT_EQ(document.Bytes(), bytes);
        ASSERT_TRUE(document.Set(section, u"k", value));
        // What was written reads back, and the rest of the text means what it
        // meant: read again from the bytes, it is the same text.
        const TIniDocument reread(document.Bytes());
        ASSERT_EQ(reread.Text(), document.Text());
        ASSERT_EQ(reread.Find(u"A", u"K"), value);
    }
}

// The one-pass lookup of many names gives what Find gives for each, on
// hand-edited files and on arbitrary bytes.
TEST(IniDocumentFindAll, AgreesWithFindForEveryName) {
    const std::vector<TIniName> names = {
        {u"General", u"Com port"},
        {u" general ", u"USE UTC"},
        {u"General", u"Log Raw Data"},
        {u"General", u"stray"},
        {u"Comnames", u"Location"},
        {u"Window", u"Top"},
        {u"a", u"k"},
        {u"A", u"K"},
        {u"", u""},
        {u"General", u"Log Start Minute"},
    };
    std::vector<std::string> files = {Join(HandEditedLines, "\n", true),
                                      Join(HandEditedLines, "\r", false),
                                      "\xEF\xBB\xBF" + Join(HandEditedLines, "\r\n", true), ""};
    std::mt19937 random(20261231);
    for (int round = 0; round < 3000; ++round) {
        files.push_back(RandomFile(random));
    }
    for (const std::string& bytes : files) {
        SCOPED_TRACE(::testing::PrintToString(bytes));
        const TIniDocument document(bytes);
        const TIniLookup found = document.FindAll(names);
        ASSERT_EQ(found.Values.size(), names.size());
        for (size_t i = 0; i < names.size(); ++i) {
            ASSERT_EQ(found.Values[i], document.Find(names[i].Section, names[i].Key)) << i;
        }
    }
    const TIniLookup sections = TIniDocument(Join(HandEditedLines, "\n", true)).FindAll(names);
    EXPECT_EQ(sections.SectionFound,
              (std::vector<bool>{true, true, true, true, true, false, false, false, false, true}));
}

} // namespace
