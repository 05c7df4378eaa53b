#pragma once
// Frame texts for the health tests, built from the fields a frame carries.

#include "tools/irigsim/utc_time.h"

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The fields of one frame, as the device would put them on the line. The
// defaults make a valid frame of 2026, day 1, 00:00:00, offset zero.
struct TFrameFields {
    int Year = 26; // two digits
    int Day = 1;
    int Hour = 0;
    int Minute = 0;
    int Second = 0;
    bool Lsp = false;
    bool Ls = false;
    bool Dsp = false;
    bool Dst = false;
    bool Tzs = false;
    int TzOffset = 0;
    bool Tz30 = false;
    int Tfom = 0;
    int Ctq = 0;
    std::optional<int> Sbs = {}; // the time of day in seconds unless given
    bool OddParity = false;
    // Raw bits set to one after the fields are written (before the parity bit).
    std::vector<int> ExtraOnes = {};
    // Raw BCD digits written over a field's units digit: {first bit, value}.
    std::vector<std::pair<int, int>> RawDigits = {};
};

// The fields after `change` (a callable taking TFrameFields&), for readable tables.
template <typename Change> TFrameFields Changed(TFrameFields fields, Change change) {
    change(fields);
    return fields;
}

// 99 characters, bits 1 to 99, markers at 9, 19, ... 99; parity even unless
// asked otherwise.
inline std::u16string BuildFrame(const TFrameFields& fields) {
    std::u16string text;
    for (int bit = 1; bit <= 99; ++bit) {
        text += bit % 10 == 9 ? u'M' : u'0';
    }
    const auto put = [&](int first, int count, unsigned value) {
        for (int i = 0; i < count; ++i) {
            text[static_cast<size_t>(first + i - 1)] = ((value >> i) & 1u) != 0 ? u'1' : u'0';
        }
    };
    const auto bcd = [&](int units, int tens, int tensCount, int value) {
        put(units, 4, static_cast<unsigned>(value % 10));
        put(tens, tensCount, static_cast<unsigned>(value / 10 % 10));
    };
    bcd(1, 6, 3, fields.Second);
    bcd(10, 15, 3, fields.Minute);
    bcd(20, 25, 2, fields.Hour);
    bcd(30, 35, 4, fields.Day % 100);
    put(40, 2, static_cast<unsigned>(fields.Day / 100));
    bcd(50, 55, 4, fields.Year);
    put(60, 1, fields.Lsp);
    put(61, 1, fields.Ls);
    put(62, 1, fields.Dsp);
    put(63, 1, fields.Dst);
    put(64, 1, fields.Tzs);
    put(65, 4, static_cast<unsigned>(fields.TzOffset));
    put(70, 1, fields.Tz30);
    put(71, 4, static_cast<unsigned>(fields.Tfom));
    put(76, 3, static_cast<unsigned>(fields.Ctq));
    const int sbs = fields.Sbs.value_or(fields.Hour * 3600 + fields.Minute * 60 + fields.Second);
    put(80, 9, static_cast<unsigned>(sbs));
    put(90, 8, static_cast<unsigned>(sbs) >> 9);
    for (const auto& [first, value] : fields.RawDigits) {
        put(first, 4, static_cast<unsigned>(value));
    }
    for (const int bit : fields.ExtraOnes) {
        text[static_cast<size_t>(bit - 1)] = u'1';
    }
    int ones = 0;
    for (int bit = 1; bit <= 74; ++bit) {
        ones += text[static_cast<size_t>(bit - 1)] == u'1' ? 1 : 0;
    }
    put(75, 1, (ones % 2 != 0) != fields.OddParity);
    return text;
}

// The same frame as a device sends it that puts its reference marker first
// and leaves the end marker to the boundary packet: bits 0 to 98.
inline std::u16string WithReferenceMarkerFirst(std::u16string_view fromBitOne) {
    std::u16string text = u"M";
    text += fromBitOne.substr(0, 98);
    return text;
}

// A frame carrying a UTC time ("2026-12-31T23:59:59Z") with offset zero.
inline TFrameFields FrameAt(std::string_view timestamp) {
    const std::optional<int64_t> seconds = ParseUtcTimestamp(timestamp);
    if (!seconds) {
        throw std::invalid_argument("bad timestamp in test");
    }
    const TUtcTime t = UtcTimeFromSeconds(*seconds);
    TFrameFields fields;
    fields.Year = t.Year % 100;
    fields.Day = t.DayOfYear;
    fields.Hour = t.Hour;
    fields.Minute = t.Minute;
    fields.Second = t.Second;
    return fields;
}

inline int64_t UnixSeconds(std::string_view timestamp) {
    const std::optional<int64_t> seconds = ParseUtcTimestamp(timestamp);
    if (!seconds) {
        throw std::invalid_argument("bad timestamp in test");
    }
    return *seconds;
}
