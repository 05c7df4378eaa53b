#include "settings/ini_functions.h"
#include "support/temp_dir.h"
#include "support/test_files.h"

#include <cstdio>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <iterator>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace std::string_literals;

namespace {

std::set<std::string> Entries(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

mode_t ModeOf(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(stat(path.c_str(), &info), 0);
    return info.st_mode & 07777;
}

// The write must fail with the store's own message, naming the settings file.
void ExpectRefused(const TSettingsStore& store, const std::u16string& value) {
    try {
        store.WriteIniString(u"General", u"Log Start Minute", value);
        ADD_FAILURE() << "the write was not refused";
    } catch (const EIniFileException& e) {
        EXPECT_EQ(std::string(e.what()), "Unable to write to " + store.Path().string());
    }
}

class SettingsStore : public ::testing::Test {
protected:
    TempDir dir;
    const fs::path ini = dir / "irigmon.ini";
    TSettingsStore store{ini};
};

TEST_F(SettingsStore, MissingFileGivesDefaultsAndTheFirstWriteCreatesIt) {
    EXPECT_EQ(store.ReadIniString(u"General", u"Com port", u"COM1"), u"COM1");
    EXPECT_EQ(store.ReadIniString(u"Comnames", u"Device Name", u"Quillon #1"), u"Quillon #1");
    EXPECT_FALSE(fs::exists(ini)); // reading creates nothing

    store.WriteIniString(u"General", u"Use UTC", u"0");
    EXPECT_EQ(ReadFile(ini), "[General]\r\nUse UTC=0\r\n");
    EXPECT_EQ(store.ReadIniString(u"General", u"Use UTC", u"1"), u"0");
    const mode_t mask = umask(0);
    umask(mask);
    EXPECT_EQ(ModeOf(ini), 0666 & ~mask);
    EXPECT_EQ(Entries(dir.path()), std::set<std::string>{"irigmon.ini"});
}

TEST_F(SettingsStore, EmptyValueIsNotTheDefault) {
    WriteFile(ini, "[General]\r\nUse UTC=\r\nLog Start Minute=\r\n");
    const std::u16string useUtc = store.ReadIniString(u"General", u"Use UTC", u"1");
    EXPECT_EQ(useUtc, u"");
    EXPECT_TRUE(FlagNotZero(useUtc));
    EXPECT_FALSE(FlagExactlyOne(useUtc));
    EXPECT_EQ(store.ReadIniString(u"General", u"Log Start Minute", u"57"), u"");
}

TEST_F(SettingsStore, NamesMatchWithoutRegardToCase) {
    WriteFile(ini, "[general]\nlog raw data=0\n");
    EXPECT_EQ(store.ReadIniString(u"General", u"Log Raw Data", u"1"), u"0");

    // The dialog writes one spelling and the readers ask for another; a later
    // write under either spelling changes the one line.
    store.WriteIniString(u"General", u"Go Online at Startup", u"0");
    EXPECT_EQ(store.ReadIniString(u"General", u"Go online at Startup", u"1"), u"0");
    store.WriteIniString(u"GENERAL", u"Go online at Startup", u"1");
    EXPECT_EQ(ReadFile(ini), "[general]\nlog raw data=0\nGo Online at Startup=1\n");
}

TEST_F(SettingsStore, LongValueReadsBackCut) {
    std::u16string value;
    for (int i = 0; i < 3000; ++i) {
        value += static_cast<char16_t>(u'a' + i % 26);
    }
    store.WriteIniString(u"General", u"Data Directory", value);
    EXPECT_EQ(store.ReadIniString(u"General", u"Data Directory", u""), value.substr(0, 2047));
}

TEST_F(SettingsStore, WritesChangeOnlyTheirOwnLine) {
    const std::string handEdited = "; station 4\r\n"
                                   "[General]\r\n"
                                   "  Com port =  ttyUSB0\t\r\n"
                                   "Use UTC=1\n"
                                   "\r\n"
                                   "; identity\r\n"
                                   "[Comnames]\n"
                                   "Location=Richmond";
    WriteFile(ini, handEdited);
    struct Step {
        std::u16string section, key, value;
        std::string file;
    };
    const std::vector<Step> steps = {
        {u"General", u"com port", u"ttyS0",
         "; station 4\r\n[General]\r\n  Com port =  ttyS0\r\nUse UTC=1\n\r\n; identity\r\n"
         "[Comnames]\nLocation=Richmond"},
        {u"General", u"Log Raw Data", u"0",
         "; station 4\r\n[General]\r\n  Com port =  ttyS0\r\nUse UTC=1\nLog Raw Data=0\r\n\r\n"
         "; identity\r\n[Comnames]\nLocation=Richmond"},
        {u"Comnames", u"Company", u"ACME",
         "; station 4\r\n[General]\r\n  Com port =  ttyS0\r\nUse UTC=1\nLog Raw Data=0\r\n\r\n"
         "; identity\r\n[Comnames]\nLocation=Richmond\r\nCompany=ACME\r\n"},
        {u"Window", u"Top", u"-20",
         "; station 4\r\n[General]\r\n  Com port =  ttyS0\r\nUse UTC=1\nLog Raw Data=0\r\n\r\n"
         "; identity\r\n[Comnames]\nLocation=Richmond\r\nCompany=ACME\r\n[Window]\r\nTop=-20\r\n"},
    };
    for (const auto& step : steps) {
        store.WriteIniString(step.section, step.key, step.value);
        EXPECT_EQ(ReadFile(ini), step.file);
    }
}

TEST_F(SettingsStore, KeepsTheFileEncoding) {
    // Latin-1: byte 0xB0 is the degree sign and stays one byte.
    WriteFile(ini, "[Comnames]\r\nLocation=Caf\xE9 \xB0\r\n");
    EXPECT_EQ(store.ReadIniString(u"Comnames", u"Location", u""), u"Caf\u00E9 \u00B0");
    store.WriteIniString(u"Comnames", u"Company", u"\u00B0ACME");
    EXPECT_EQ(ReadFile(ini), "[Comnames]\r\nLocation=Caf\xE9 \xB0\r\nCompany=\xB0"
                             "ACME\r\n");
    // A character beyond Latin-1 turns the file into UTF-8, losing nothing.
    store.WriteIniString(u"Comnames", u"Device Name", u"\u03A9-1");
    EXPECT_EQ(ReadFile(ini), "[Comnames]\r\nLocation=Caf\xC3\xA9 \xC2\xB0\r\n"
                             "Company=\xC2\xB0"
                             "ACME\r\nDevice Name=\xCE\xA9-1\r\n");
    EXPECT_EQ(store.ReadIniString(u"Comnames", u"Location", u""), u"Caf\u00E9 \u00B0");

    // UTF-8 with a BOM keeps its BOM.
    WriteFile(ini, "\xEF\xBB\xBF[Comnames]\r\nLocation=Z\xC3\xBCrich\r\n");
    EXPECT_EQ(store.ReadIniString(u"Comnames", u"Location", u""), u"Z\u00FCrich");
    store.WriteIniString(u"Comnames", u"Location", u"Gen\u00E8ve");
    EXPECT_EQ(ReadFile(ini), "\xEF\xBB\xBF[Comnames]\r\nLocation=Gen\xC3\xA8ve\r\n");
}

TEST_F(SettingsStore, RefusedWritesLeaveEverythingAsItWas) {
    struct Case {
        const char* what;
        std::function<fs::path()> prepare; // returns the settings path to use
        std::u16string value;
    };
    const std::string old = "[General]\r\nLog Start Minute=57\r\n";
    const std::vector<Case> cases = {
        {"value with a line break",
         [&] {
             WriteFile(ini, old);
             return ini;
         },
         u"57\r\n[Window]\r\nTop=0"},
        {"value with a bare LF",
         [&] {
             WriteFile(ini, old);
             return ini;
         },
         u"1\n2"},
        {"folder missing", [&] { return dir / "missing" / "irigmon.ini"; }, u"1"},
        {"folder is a file",
         [&] {
             WriteFile(dir / "plain", old);
             return dir / "plain" / "irigmon.ini";
         },
         u"1"},
        {"settings path is a folder",
         [&] {
             fs::create_directory(dir / "folder.ini");
             return dir / "folder.ini";
         },
         u"1"},
        {"symbolic link loop",
         [&] {
             fs::create_symlink("loop.ini", dir / "loop.ini");
             return dir / "loop.ini";
         },
         u"1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        store = TSettingsStore(c.prepare());
        const std::set<std::string> before = Entries(dir.path());
        const std::string bytes = ReadFile(ini);
        ExpectRefused(store, c.value);
        EXPECT_EQ(Entries(dir.path()), before); // no temporary file left behind
        EXPECT_EQ(ReadFile(ini), bytes);
        // A read of what cannot be read is the default, never an error.
        EXPECT_EQ(store.ReadIniString(u"General", u"Use UTC", u"dflt"), u"dflt");
    }
}

TEST_F(SettingsStore, ReadOnlyFileOrFolderRefusesTheWrite) {
    if (geteuid() == 0) {
        GTEST_SKIP() << "running as root, which writes regardless of permission bits; the "
                        "refusal itself is covered by RefusedWritesLeaveEverythingAsItWas";
    }
    const std::string old = "[General]\r\nLog Start Minute=57\r\n";
    WriteFile(ini, old);
    fs::permissions(ini, fs::perms::owner_read);
    ExpectRefused(store, u"1");
    EXPECT_EQ(ReadFile(ini), old);

    fs::permissions(ini, fs::perms::owner_read | fs::perms::owner_write);
    fs::permissions(dir.path(), fs::perms::owner_read | fs::perms::owner_exec);
    ExpectRefused(store, u"1");
    fs::permissions(dir.path(), fs::perms::owner_all);
    EXPECT_EQ(ReadFile(ini), old);
    EXPECT_EQ(Entries(dir.path()), std::set<std::string>{"irigmon.ini"});
}

TEST_F(SettingsStore, KeepsPermissionsAndSymbolicLinks) {
    WriteFile(ini, "[General]\r\n");
    fs::permissions(ini, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    store.WriteIniString(u"General", u"Use UTC", u"1");
    EXPECT_EQ(ModeOf(ini), 0640u);

    // A link stays a link; the write goes to the file it points to, also when
    // that file does not exist yet.
    fs::create_directory(dir / "real");
    for (const char* target : {"real/irigmon.ini", "real/new.ini"}) {
        SCOPED_TRACE(target);
        const fs::path link = dir / "link.ini";
        fs::remove(link);
        fs::create_symlink(target, link);
        store = TSettingsStore(link);
        store.WriteIniString(u"General", u"Use UTC", u"0");
        EXPECT_TRUE(fs::is_symlink(link));
        EXPECT_EQ(ReadFile(dir / target), "[General]\r\nUse UTC=0\r\n");
        EXPECT_EQ(store.ReadIniString(u"General", u"Use UTC", u"1"), u"0");
    }
}

TEST_F(SettingsStore, SurvivesBinaryAndHugeFiles) {
    std::string garbage;
    for (int i = 0; i < 4096; ++i) {
        garbage += static_cast<char>((i * 167) % 256); // every byte, NUL and CR/LF too
    }
    WriteFile(ini, garbage);
    EXPECT_EQ(store.ReadIniString(u"General", u"Use UTC", u"1"), u"1");
    store.WriteIniString(u"General", u"Use UTC", u"0");
    EXPECT_EQ(store.ReadIniString(u"General", u"Use UTC", u"1"), u"0");
    EXPECT_EQ(ReadFile(ini).substr(0, garbage.size()), garbage);

    std::string huge = "[General]\r\n";
    while (huge.size() < 10'000'000) {
        huge += "Key" + std::to_string(huge.size()) + "=some value\r\n";
    }
    huge += "[Comnames]\r\nLocation=Richmond"; // no final line end
    WriteFile(ini, huge);
    EXPECT_EQ(store.ReadIniString(u"Comnames", u"Location", u""), u"Richmond");
    store.WriteIniString(u"Comnames", u"Company", u"ACME");
    EXPECT_EQ(ReadFile(ini), huge + "\r\nCompany=ACME\r\n");
}

} // namespace
