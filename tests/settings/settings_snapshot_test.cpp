// One read of the settings file for many values: every catalogued value as
// the store's own read gives it, and whether the file holds any settings.

#include "settings/typed_settings.h"
#include "support/temp_dir.h"

#include <fstream>
#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

// Binary mode keeps the line ends as given. The stream is a temporary, so it is flushed and closed
// when the statement ends and the file is complete before anything reads it.
void WriteBytes(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

TEST(SettingsSnapshot, GivesWhatTheStoreGivesAndTellsWhetherTheFileHoldsSettings) {
    std::string garbage;
    for (int i = 0; i < 4096; ++i) {
        // The factor 131 is odd, so each run of 256 steps gives every byte value once; the content
        // is the same on every run of the test.
        garbage += static_cast<char>((i * 131 + 7) % 256);
    }
    // Longer than the 2047 characters a store read gives back, so the snapshot must cut the value
    // at the same place to agree with the store.
    const std::string longValue(5000, 'x');
    // What counts is a section the program knows, not its keys: [Window] with a single key is
    // enough, while Com port without a section or under [Other] is not.
    const struct {
        const char* kind;
        std::optional<std::string> bytes; // none: no file
        bool knownSection;
    } cases[] = {
        {"no file", std::nullopt, false},
        {"empty", "", false},
        {"binary garbage", garbage, false},
        {"keys without a section", "Com port=COM3\r\nUse UTC=0\r\n", false},
        {"another program's section", "[Other]\r\nCom port=COM3\r\n", false},
        {"hand-written [general] only", "[general]\nCom port = ttyS1\nuse utc=0\n", true},
        {"only [Window]", "[Window]\r\nTop=5\r\n", true},
        {"every section, odd spellings",
         "[Health]\nParity Check=Odd\n[COMNAMES]\nlocation='North'\n[General]\nGo online at "
         "startup=2\nLog Raw Data=0\nData Directory=" +
             longValue + "\n[General]\nCom port=ignored\n",
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        TempDir dir;
        const TSettingsStore store(dir / "s.ini");
        if (c.bytes) {
            WriteBytes(store.Path(), *c.bytes);
        }
        const TSettingsSnapshot snapshot(store);
        EXPECT_EQ(snapshot.HasKnownSection(), c.knownSection);
        // A missing file and an empty one both give 0 bytes, so only the file state checked next
        // tells them apart.
        EXPECT_EQ(snapshot.FileBytes(), c.bytes ? c.bytes->size() : 0u);
        EXPECT_EQ(snapshot.File(),
                  c.bytes ? TSettingsFileRead::EState::Read : TSettingsFileRead::EState::Missing);
        for (const TSettingEntry& entry : SettingsCatalogue) {
            // The store's own read is the reference, so the table needs no expected values; quoted
            // values, odd spellings and the repeated [General] must simply come out alike, for
            // either reader.
            for (const EReader reader : {EReader::Dialog, EReader::Program}) {
                EXPECT_EQ(snapshot.Text(entry.Setting, reader),
                          ReadSetting(store, entry.Setting, reader));
                EXPECT_EQ(snapshot.Flag(entry.Setting, reader),
                          ReadFlag(store, entry.Setting, reader));
            }
        }
    }
}

TEST(SettingsSnapshot, AFolderInThePlaceOfTheFileGivesTheDefaults) {
    TempDir dir;
    fs::create_directory(dir / "s.ini");
    // The store is a temporary that is gone after this line, so the checks below also rely on the
    // snapshot not needing it any more.
    const TSettingsSnapshot snapshot{TSettingsStore(dir / "s.ini")};
    EXPECT_EQ(snapshot.File(), TSettingsFileRead::EState::Unreadable);
    EXPECT_FALSE(snapshot.HasKnownSection());
    EXPECT_EQ(snapshot.Text(ESetting::ComPort, EReader::Program), u"COM1");
}

} // namespace
