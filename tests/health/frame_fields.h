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
    int year = 26; // two digits
    int day = 1;
    int hour = 0;
    int minute = 0;
    int second = 0;
    bool lsp = false;
    bool ls = false;
    bool dsp = false;
    bool dst = false;
    bool tzs = false;
    int tzOffset = 0;
    bool tz30 = false;
    int tfom = 0;
    int ctq = 0;
    std::optional<int> sbs = {}; // the time of day in seconds unless given
    bool oddParity = false;
    // Raw bits set to one after the fields are written (before the parity bit).
    std::vector<int> extraOnes = {};
    // Raw BCD digits written over a field's units digit: {first bit, value}.
    std::vector<std::pair<int, int>> rawDigits = {};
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
    bcd(1, 6, 3, fields.second);
    bcd(10, 15, 3, fields.minute);
    bcd(20, 25, 2, fields.hour);
    bcd(30, 35, 4, fields.day % 100);
    put(40, 2, static_cast<unsigned>(fields.day / 100));
    bcd(50, 55, 4, fields.year);
    put(60, 1, fields.lsp);
    put(61, 1, fields.ls);
    put(62, 1, fields.dsp);
    put(63, 1, fields.dst);
    put(64, 1, fields.tzs);
    put(65, 4, static_cast<unsigned>(fields.tzOffset));
    put(70, 1, fields.tz30);
    put(71, 4, static_cast<unsigned>(fields.tfom));
    put(76, 3, static_cast<unsigned>(fields.ctq));
    const int sbs = fields.sbs.value_or(fields.hour * 3600 + fields.minute * 60 + fields.second);
    put(80, 9, static_cast<unsigned>(sbs));
    put(90, 8, static_cast<unsigned>(sbs) >> 9);
    for (const auto& [first, value] : fields.rawDigits) {
        put(first, 4, static_cast<unsigned>(value));
    }
    for (const int bit : fields.extraOnes) {
        text[static_cast<size_t>(bit - 1)] = u'1';
    }
    int ones = 0;
    for (int bit = 1; bit <= 74; ++bit) {
        ones += text[static_cast<size_t>(bit - 1)] == u'1' ? 1 : 0;
    }
    put(75, 1, (ones % 2 != 0) != fields.oddParity);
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
    const UtcTime t = UtcTimeFromSeconds(*seconds);
    TFrameFields fields;
    fields.year = t.year % 100;
    fields.day = t.dayOfYear;
    fields.hour = t.hour;
    fields.minute = t.minute;
    fields.second = t.second;
    return fields;
}

inline int64_t UnixSeconds(std::string_view timestamp) {
    const std::optional<int64_t> seconds = ParseUtcTimestamp(timestamp);
    if (!seconds) {
        throw std::invalid_argument("bad timestamp in test");
    }
    return *seconds;
}
