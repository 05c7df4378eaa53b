#include "support/test_settings.h"

#include "common/text.h"
#include "settings/typed_settings.h"

void WriteTestSettings(const std::filesystem::path& path,
                       const std::vector<TestSetting>& settings) {
    std::filesystem::remove(path);
    const TSettingsStore store(path);
    for (const TestSetting& s : settings) {
        WriteSetting(store, s.setting, FromUtf8(s.value));
    }
}
