#pragma once
// A setting whose text cannot work, in the window's words: the settings
// dialog refuses a typed one with this sentence, and the main window's notice
// tells of a stored one with it.

#include "settings/settings_catalogue.h"

#include <QString>
#include <string_view>

// 'Log Start Minute "7" must be two digits, 00 to 59.', from the setting's
// rule (Validate) and its name in the catalogue.
QString SettingRefusedText(ESetting setting, std::u16string_view text);
