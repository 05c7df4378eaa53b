#pragma once
// What a stored text must look like for a setting to work, and its value.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

inline constexpr int32_t LogOverlapMaxMinutes = 59;
inline constexpr int32_t LatencyCorrectionLimitMs = 60'000;
inline constexpr int32_t AudioLatencyCorrectionLimitUs = 1'000'000;
inline constexpr int32_t MaxAudioChannel = 64;

// A whole number of minutes, 0 to LogOverlapMaxMinutes.
bool IsLogOverlap(std::u16string_view text);
// Whole milliseconds, within LatencyCorrectionLimitMs either way.
std::optional<int32_t> LatencyCorrectionMs(std::u16string_view text);

// Where the time code comes from: the serial decoder's text, or the AM signal
// itself through a sound card.
enum class EInput : uint8_t { Serial, Audio };
// "Serial", "Audio".
std::u16string_view InputText(EInput input);
// The inverse, ignoring the case of ASCII letters; empty for any other text.
std::optional<EInput> InputFromText(std::u16string_view text);
// The sound card's channel that carries the signal, counted from 1, up to
// MaxAudioChannel.
std::optional<int32_t> AudioChannel(std::u16string_view text);
// Whole microseconds, within AudioLatencyCorrectionLimitUs either way.
std::optional<int32_t> AudioLatencyCorrectionUs(std::u16string_view text);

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
