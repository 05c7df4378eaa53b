#include "app/str_to_int.h"

#include "common/text.h"

namespace {

[[noreturn]] void NotAnInteger(std::u16string_view text) {
    throw EConvertError("'" + ToUtf8(text) + "' is not a valid integer value");
}

int DigitValue(char16_t c, int base) {
    int value = -1;
    if (c >= u'0' && c <= u'9') {
        value = c - u'0';
    } else if (c >= u'a' && c <= u'f') {
        value = c - u'a' + 10;
    } else if (c >= u'A' && c <= u'F') {
        value = c - u'A' + 10;
    }
    return value < base ? value : -1;
}

} // namespace

int32_t StrToInt(std::u16string_view text) {
    std::u16string_view rest = text;
    // Leading blanks are accepted, as the conversion always has.
    while (!rest.empty() && rest.front() == u' ') {
        rest.remove_prefix(1);
    }
    bool negative = false;
    if (!rest.empty() && (rest.front() == u'-' || rest.front() == u'+')) {
        negative = rest.front() == u'-';
        rest.remove_prefix(1);
    }
    int base = 10;
    if (!rest.empty() && rest.front() == u'$') {
        base = 16;
        rest.remove_prefix(1);
    } else if (rest.size() >= 2 && rest[0] == u'0' && (rest[1] == u'x' || rest[1] == u'X')) {
        base = 16;
        rest.remove_prefix(2);
    }
    if (rest.empty()) {
        NotAnInteger(text);
    }
    int64_t value = 0;
    for (char16_t c : rest) {
        const int digit = DigitValue(c, base);
        if (digit < 0) {
            NotAnInteger(text);
        }
        value = value * base + digit;
        // Hexadecimal may name the full 32-bit pattern ($FFFFFFFF is -1).
        const int64_t limit = base == 16 ? 0xFFFFFFFFLL : (negative ? 0x80000000LL : 0x7FFFFFFFLL);
        if (value > limit) {
            NotAnInteger(text);
        }
    }
    if (base == 16 && !negative) {
        return static_cast<int32_t>(static_cast<uint32_t>(value));
    }
    if (base == 16 && value > 0x80000000LL) {
        NotAnInteger(text);
    }
    return static_cast<int32_t>(negative ? -value : value);
}
