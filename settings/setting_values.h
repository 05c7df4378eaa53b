#pragma once
// What a stored text must look like for a setting to work, and its value.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

inline constexpr int32_t LogOverlapMaxMinutes = 59;
inline constexpr int32_t LatencyCorrectionLimitMs = 60'000;

// A whole number of minutes, 0 to LogOverlapMaxMinutes.
bool IsLogOverlap(std::u16string_view text);
// Whole milliseconds, within LatencyCorrectionLimitMs either way.
std::optional<int32_t> LatencyCorrectionMs(std::u16string_view text);

// "[HOST:]PORT": where the metrics are served; an empty host means every
// address. IPv6 hosts are written in brackets ("[::1]:9120").
struct TListenAddress {
    std::string Host;
    uint16_t Port = 0;
};
// Empty text: metrics off (an empty optional inside a valid result).
struct TMetricsAddressParse {
    bool Valid = false;
    std::optional<TListenAddress> Address;
};
TMetricsAddressParse ParseMetricsAddress(std::u16string_view text);
