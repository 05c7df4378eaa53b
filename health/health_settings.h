#pragma once
// The settings of the clock health checks, and the texts they are stored as.

#include <cstdint>
#include <optional>
#include <string_view>

// Which sense bit 75 completes over bits 1 to 74; None skips the parity check.
enum class EParitySense : uint8_t { Even, Odd, None };

// How the time offset of bits 64-70 turns the frame's time into UTC.
enum class EOffsetSign : uint8_t {
    Ieee1344,   // UTC = frame time + offset
    C37118_2005 // UTC = frame time - offset
};

struct THealthSettings {
    EParitySense Parity = EParitySense::Even;
    EOffsetSign OffsetSign = EOffsetSign::Ieee1344;
    // Subtracted from every PC - IRIG figure: the time the device and the line
    // take to hand a frame over after its on-time mark.
    int32_t LatencyCorrectionMs = 0;

    friend bool operator==(const THealthSettings&, const THealthSettings&) = default;
};

// "Even", "Odd", "None".
std::u16string_view ParitySenseText(EParitySense sense);
// "IEEE 1344", "C37.118-2005".
std::u16string_view OffsetSignText(EOffsetSign sign);

// The inverse of the texts above, ignoring the case of ASCII letters; empty for
// any other text.
std::optional<EParitySense> ParitySenseFromText(std::u16string_view text);
std::optional<EOffsetSign> OffsetSignFromText(std::u16string_view text);
