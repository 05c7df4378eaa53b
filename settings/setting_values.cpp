#include "settings/setting_values.h"

#include "common/text.h"

#include <charconv>

namespace {

bool AllDigits(std::u16string_view text) {
    if (text.empty()) {
        return false;
    }
    for (char16_t c : text) {
        if (c < u'0' || c > u'9') {
            return false;
        }
    }
    return true;
}

std::optional<long> SmallNumber(std::u16string_view text) {
    bool negative = false;
    if (!text.empty() && text.front() == u'-') {
        negative = true;
        text.remove_prefix(1);
    }
    if (!AllDigits(text) || text.size() > 9) {
        return std::nullopt;
    }
    long value = 0;
    for (char16_t c : text) {
        value = value * 10 + (c - u'0');
    }
    return negative ? -value : value;
}

} // namespace

bool IsLogOverlap(std::u16string_view text) {
    const auto value = SmallNumber(text);
    return value && text.front() != u'-' && *value <= LogOverlapMaxMinutes;
}

std::optional<int32_t> LatencyCorrectionMs(std::u16string_view text) {
    const auto value = SmallNumber(text);
    if (!value || *value < -LatencyCorrectionLimitMs || *value > LatencyCorrectionLimitMs) {
        return std::nullopt;
    }
    return static_cast<int32_t>(*value);
}

std::u16string_view InputText(EInput input) {
    return input == EInput::Audio ? u"Audio" : u"Serial";
}

std::optional<EInput> InputFromText(std::u16string_view text) {
    for (const EInput input : {EInput::Serial, EInput::Audio}) {
        if (SameIgnoringAsciiCase(InputText(input), text)) {
            return input;
        }
    }
    return std::nullopt;
}

std::optional<int32_t> AudioChannel(std::u16string_view text) {
    const auto value = SmallNumber(text);
    if (!value || *value < 1 || *value > MaxAudioChannel) {
        return std::nullopt;
    }
    return static_cast<int32_t>(*value);
}

std::optional<int32_t> AudioLatencyCorrectionUs(std::u16string_view text) {
    const auto value = SmallNumber(text);
    if (!value || *value < -AudioLatencyCorrectionLimitUs ||
        *value > AudioLatencyCorrectionLimitUs) {
        return std::nullopt;
    }
    return static_cast<int32_t>(*value);
}

TMetricsAddressParse ParseMetricsAddress(std::u16string_view text) {
    if (text.empty()) {
        return {true, std::nullopt};
    }
    std::string ascii;
    for (char16_t c : text) {
        if (c <= u' ' || c > u'~') {
            return {};
        }
        ascii += static_cast<char>(c);
    }
    std::string host;
    std::string port = ascii;
    if (!ascii.empty() && ascii.front() == '[') {
        const size_t close = ascii.find("]:");
        if (close == std::string::npos || close == 1) {
            return {};
        }
        host = ascii.substr(1, close - 1);
        port = ascii.substr(close + 2);
    } else if (const size_t colon = ascii.rfind(':'); colon != std::string::npos) {
        host = ascii.substr(0, colon);
        port = ascii.substr(colon + 1);
        if (host.empty() || host.find(':') != std::string::npos) {
            return {};
        }
    }
    unsigned value = 0;
    const auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), value);
    if (port.empty() || ec != std::errc() || end != port.data() + port.size() || value == 0 ||
        value > 65535) {
        return {};
    }
    return {true, TListenAddress{host, static_cast<uint16_t>(value)}};
}
