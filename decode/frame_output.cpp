#include "decode/frame_output.h"

#include <charconv>
#include <cstdint>

namespace {

// printf's "%.Nd": at least minDigits digits, padded on the left with zeros.
void AppendNumber(std::u16string& out, int32_t value, int minDigits = 1) {
    int64_t magnitude = value;
    if (magnitude < 0) {
        out.push_back(u'-');
        magnitude = -magnitude;
    }
    char digits[24];
    const char* const end = std::to_chars(digits, digits + sizeof digits, magnitude).ptr;
    for (auto pad = minDigits - (end - digits); pad > 0; --pad) {
        out.push_back(u'0');
    }
    out.append(static_cast<const char*>(digits), end);
}

std::u16string Number(int32_t value, int minDigits = 1) {
    std::u16string text;
    AppendNumber(text, value, minDigits);
    return text;
}

std::u16string TimeText(const TDecodedFrame& frame) {
    std::u16string text;
    AppendNumber(text, frame.Hours, 2);
    text.push_back(u':');
    AppendNumber(text, frame.Minutes, 2);
    text.push_back(u':');
    AppendNumber(text, frame.Seconds, 2);
    return text;
}

constexpr size_t Index(EValueLabel label) {
    return static_cast<size_t>(label);
}

} // namespace

const std::u16string_view CsvHeader =
    u"Year,Day,Time,LSP,LS,DSP,DST,TZS,TZOffset,TZ30M,TFOM,Parity,CTQ,SBS";

TDisplayTexts FormatDisplayTexts(const TDecodedFrame& frame) {
    TDisplayTexts texts;
    texts[Index(EValueLabel::Year)] = Number(frame.Year, 2);
    texts[Index(EValueLabel::Time)] = TimeText(frame);
    texts[Index(EValueLabel::Day)] = Number(frame.Day, 3);
    texts[Index(EValueLabel::LSP)] = Number(frame.LSP);
    texts[Index(EValueLabel::LS)] = Number(frame.LS);
    texts[Index(EValueLabel::DSP)] = Number(frame.DSP);
    texts[Index(EValueLabel::DST)] = Number(frame.DST);
    texts[Index(EValueLabel::TZS)] = Number(frame.TZS);
    texts[Index(EValueLabel::TZOffset)] = Number(frame.TZOffset);
    texts[Index(EValueLabel::TZ30M)] = Number(frame.TZ30M);
    texts[Index(EValueLabel::TFOM)] = Number(frame.TFOM);
    texts[Index(EValueLabel::Parity)] = Number(frame.Parity);
    texts[Index(EValueLabel::CTQ)] = Number(frame.CTQ);
    texts[Index(EValueLabel::SBS)] = Number(frame.SBS);
    return texts;
}

std::u16string FormatCsvRecord(const TDecodedFrame& frame) {
    // The Year, Day and Time columns carry the labels' texts; the eleven plain
    // values follow in label order.
    const TDisplayTexts texts = FormatDisplayTexts(frame);
    std::u16string record = texts[Index(EValueLabel::Year)];
    record += u',';
    record += texts[Index(EValueLabel::Day)];
    record += u',';
    record += texts[Index(EValueLabel::Time)];
    for (size_t i = Index(EValueLabel::LSP); i < ValueLabelCount; ++i) {
        record += u',';
        record += texts[i];
    }
    return record;
}
