// The example settings file the package installs: every catalogued key in its
// section, under the spelling the program writes, set to the program's default
// and with a comment above it that names that default; nothing else. A key
// added to the catalogue fails here until the example shows it.

#include "common/text.h"
#include "settings/ini_document.h"
#include "settings/settings_catalogue.h"
#include "support/test_files.h"

#include <gtest/gtest.h>
#include <map>
#include <sstream>

namespace {

const std::string ExampleFile = IRIGMON_SOURCE_DIR "/packaging/irigmon.example.ini";

struct TKeyLine {
    std::string Section;
    std::string Key;
    std::string Value;
    std::string CommentAbove; // the comment lines right above it, joined
};

// The key lines of the example as written, read line by line: the program's
// reader is asked separately, so a spelling it would not take is seen too.
std::vector<TKeyLine> KeyLines(const std::string& text) {
    std::vector<TKeyLine> lines;
    std::istringstream in(text);
    std::string section;
    std::string comment;
    for (std::string line; std::getline(in, line);) {
        if (line.starts_with(';')) {
            comment += line.substr(1) + "\n";
            continue;
        }
        if (line.starts_with('[')) {
            section = line.substr(1, line.find(']') - 1);
        } else if (const size_t eq = line.find('='); eq != std::string::npos) {
            lines.push_back({section, line.substr(0, eq), line.substr(eq + 1), comment});
        }
        comment.clear();
    }
    return lines;
}

TEST(ExampleSettings, EveryCatalogueKeyWithItsDefaultAndAComment) {
    const std::string text = ReadFile(ExampleFile);
    const TIniDocument document(text);
    std::map<std::pair<std::string, std::string>, TKeyLine> written;
    for (const TKeyLine& line : KeyLines(text)) {
        EXPECT_TRUE(written.emplace(std::pair(line.Section, line.Key), line).second)
            << "[" << line.Section << "] " << line.Key << " is there twice";
    }

    for (const TSettingEntry& entry : SettingsCatalogue) {
        const std::string section = ToUtf8(entry.Section);
        const std::string key = ToUtf8(entry.WrittenAs);
        const std::string defaultValue = ToUtf8(entry.ProgramDefault);
        SCOPED_TRACE("[" + section + "] " + key);
        const auto found = written.find({section, key});
        if (found == written.end()) {
            ADD_FAILURE() << "missing from " << ExampleFile;
            continue;
        }
        EXPECT_EQ(found->second.Value, defaultValue);
        EXPECT_EQ(document.Find(entry.Section, entry.ReadAs), entry.ProgramDefault)
            << "as the program reads it";
        const std::string& comment = found->second.CommentAbove;
        EXPECT_NE(comment.find("Default: " + (defaultValue.empty() ? "empty" : defaultValue)),
                  std::string::npos)
            << "the comment above names the default:\n"
            << comment;
        written.erase(found);
    }
    for (const auto& [name, line] : written) {
        ADD_FAILURE() << "[" << name.first << "] " << name.second
                      << " is no key of the settings catalogue";
    }
}

} // namespace
