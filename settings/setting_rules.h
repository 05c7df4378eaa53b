#pragma once
// Whether a text can work for its setting, and what kind of value the setting
// expects: data, for each front end to word. The texts are judged by the same
// parsers the program reads the values with.

#include "settings/settings_catalogue.h"

#include <cstdint>
#include <span>
#include <string_view>

enum class EValueKind : uint8_t {
    AnyText,       // every text works: a name, a flag, a folder (looked for on disk)
    MinuteOfHour,  // two digits, Minimum to Maximum
    WholeNumber,   // Minimum to Maximum, counted in Unit
    OneOf,         // one of Choices; the case of ASCII letters does not matter
    ListenAddress, // [HOST:]PORT, IPv6 hosts in brackets
};

enum class EValueUnit : uint8_t { None, Minutes, Milliseconds, Microseconds };

struct TValueRule {
    EValueKind Kind = EValueKind::AnyText;
    EValueUnit Unit = EValueUnit::None;
    int32_t Minimum = 0;
    int32_t Maximum = 0;
    // OneOf: the texts, in the order the settings dialog offers them.
    std::span<const std::u16string_view> Choices = {};
    // Texts that work, to show what one looks like.
    std::span<const std::u16string_view> Examples = {};
    // The empty text works too: it turns the setting off.
    bool EmptyWorks = false;
};

struct TValidation {
    bool Works = true;
    TValueRule Expected;
};

TValidation Validate(ESetting setting, std::u16string_view text);
