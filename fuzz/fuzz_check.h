#pragma once
// A broken invariant prints what was expected and what was seen, then aborts,
// so that libFuzzer keeps the input that caused it as a crash file.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

// Printable form of a text: ASCII as is, everything else as \xNN or \uNNNN,
// cut after a few hundred characters.
inline std::string Show(std::u16string_view text) {
    constexpr size_t Shown = 300;
    std::string out = "\"";
    for (size_t i = 0; i < text.size() && i < Shown; ++i) {
        const char16_t c = text[i];
        char buffer[12];
        if (c >= 0x20 && c < 0x7F && c != u'\\' && c != u'"') {
            out += static_cast<char>(c);
            continue;
        }
        std::snprintf(buffer, sizeof buffer, c <= 0xFF ? "\\x%02X" : "\\u%04X",
                      static_cast<unsigned>(c));
        out += buffer;
    }
    out += "\"";
    if (text.size() > Shown) {
        out += "... (" + std::to_string(text.size()) + " characters)";
    }
    return out;
}

[[noreturn]] inline void FuzzFail(const char* condition, const std::string& detail) {
    std::fprintf(stderr, "\n*** invariant broken: %s\n%s\n", condition, detail.c_str());
    std::fflush(stderr);
    std::abort();
}

#define FUZZ_CHECK(condition, detail)                                                              \
    do {                                                                                           \
        if (!(condition)) {                                                                        \
            FuzzFail(#condition, (detail));                                                        \
        }                                                                                          \
    } while (0)
