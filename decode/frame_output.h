#pragma once
// What one decoded frame becomes for the user: the fourteen value-label texts
// of the main window and one record of the CSV log.

#include "decode/decoded_frame.h"

#include <array>
#include <string>
#include <string_view>

// The value labels, in the order their texts are set.
enum class EValueLabel {
    Year,
    Time,
    Day,
    LSP,
    LS,
    DSP,
    DST,
    TZS,
    TZOffset,
    TZ30M,
    TFOM,
    Parity,
    CTQ,
    SBS,
};
inline constexpr size_t ValueLabelCount = 14;

// Indexed by EValueLabel.
using TDisplayTexts = std::array<std::u16string, ValueLabelCount>;

TDisplayTexts FormatDisplayTexts(const TDecodedFrame& frame);

// "Year,Day,Time,LSP,LS,DSP,DST,TZS,TZOffset,TZ30M,TFOM,Parity,CTQ,SBS"
extern const std::u16string_view CsvHeader;

// e.g. "18,028,12:34:56,0,0,0,1,1,5,0,0,1,0,45296"
std::u16string FormatCsvRecord(const TDecodedFrame& frame);
