/*
 * Reads the settings file once, in the constructor, and answers later lookups from memory. Values
 * are stored by catalogue index and fetched by the setting's enum value, so both must keep the
 * same order. What the file does not hold falls back to the default of the reader who asks, the
 * dialog or the program.
 */
#include "settings/settings_snapshot.h"

#include "settings/ini_document.h"

#include <utility>
#include <vector>

bool FlagByRule(EFlagRule rule, std::u16string_view text) {
    switch (rule) {
    case EFlagRule::NotZero:
        return FlagNotZero(text);
    case EFlagRule::ExactlyOne:
        return FlagExactlyOne(text);
    case EFlagRule::NotAFlag:
        break;
    }
    // Reached for NotAFlag: a setting that is no flag reads as off, whatever its text.
    return false;
}

TSettingsSnapshot::TSettingsSnapshot(const TSettingsStore& store) {
    TSettingsFileRead read = ReadSettingsFile(store.Path());
    file_ = read.State;
    fileBytes_ = read.Bytes.size();
    if (file_ != TSettingsFileRead::EState::Read) {
        return;
    }
    std::vector<TIniName> names;
    names.reserve(SettingsCatalogue.size());
    for (const TSettingEntry& entry : SettingsCatalogue) {
        names.push_back({entry.Section, entry.ReadAs});
    }
    TIniLookup found;
    {
        // The bytes go before the lookup: only the text stays in memory.
        const TIniDocument document(std::exchange(read.Bytes, {}));
        found = document.FindAll(names);
    }
    for (size_t i = 0; i < names.size(); ++i) {
        knownSection_ = knownSection_ || found.SectionFound[i];
        // Cut here because this lookup goes past the store's own read, and both must give the same
        // text.
        if (found.Values[i] && found.Values[i]->size() > MaxIniValueLength) {
            found.Values[i]->resize(MaxIniValueLength);
        }
        values_[i] = std::move(found.Values[i]);
    }
}

std::u16string TSettingsSnapshot::Text(ESetting setting, EReader reader) const {
    // An empty stored text still counts as stored; only an absent value gives way to the default.
    if (const std::optional<std::u16string>& value = values_[static_cast<size_t>(setting)]) {
        return *value;
    }
    const TSettingEntry& entry = CatalogueEntry(setting);
    return std::u16string(reader == EReader::Dialog ? entry.DialogDefault : entry.ProgramDefault);
}

bool TSettingsSnapshot::Flag(ESetting setting, EReader reader) const {
    const TSettingEntry& entry = CatalogueEntry(setting);
    return FlagByRule(reader == EReader::Dialog ? entry.DialogRule : entry.ProgramRule,
                      Text(setting, reader));
}
