#include "support/test_settings.h"

#include "common/text.h"
#include "settings/ini_document.h"

#include <fstream>
#include <stdexcept>

// Laid out by the document the settings store writes through, key by key in
// the given order, so the bytes are the ones the store would leave; written at
// once, without the store's flush to disk after every key, which would make
// each test that writes settings wait for the disk.
void WriteTestSettings(const std::filesystem::path& path,
                       const std::vector<TestSetting>& settings) {
    TIniDocument document;
    for (const TestSetting& s : settings) {
        const TSettingEntry& entry = CatalogueEntry(s.setting);
        if (!document.Set(entry.Section, entry.WrittenAs, FromUtf8(s.value))) {
            throw std::invalid_argument("a settings file cannot hold the value " + s.value);
        }
    }
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << document.Bytes();
    if (!file.flush()) {
        throw std::runtime_error("cannot write " + path.string());
    }
}
