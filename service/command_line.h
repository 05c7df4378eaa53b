#pragma once
// irigmond's options.

#include "settings/setting_values.h"

#include <QStringList>
#include <filesystem>
#include <optional>
#include <string>

struct TCommandLine {
    enum class EAction { Run, Help, Version, BadUsage };
    EAction Action = EAction::Run;
    // The usage text, the version line, or what is wrong (without the program
    // name).
    std::string Text;
    std::optional<std::filesystem::path> Settings;
    std::optional<TListenAddress> Metrics;
};

// The arguments as the program got them, the program's name first.
TCommandLine ParseCommandLine(const QStringList& arguments);
