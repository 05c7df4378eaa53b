#pragma once
// Text to integer the way stored window geometry is read back: an optional
// sign and decimal digits, or hexadecimal after "$" or "0x", within 32 bits.

#include <cstdint>
#include <stdexcept>
#include <string_view>

// "'<text>' is not a valid integer value"
class EConvertError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

int32_t StrToInt(std::u16string_view text);
