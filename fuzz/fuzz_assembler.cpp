// Random packets through the packet assembler, whose frame handler decodes
// and formats every frame as the main window does. Checked: the frame handler
// runs once per boundary packet "M" with the packets collected since the last
// one (within the assembler's bound); the raw outlet gets every packet in
// order; a failing handler or outlet leaves the frame text as documented; the
// decoded values equal a plain decoding of the field table and stay within
// their field widths; labels and CSV record carry the same printf texts.
//
// Input: a flags byte, a separator byte, then the packets separated by it.

#include "decode/decoded_frame.h"
#include "decode/frame_output.h"
#include "decode/packet_assembler.h"
#include "fuzz_check.h"
#include "input_reader.h"
#include "reference_decoder.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace {

struct TOptions {
    unsigned frameFailure = 0; // 0 never, 1 every 2nd frame, 2 every 3rd, 3 odd text length
    unsigned rawFailure = 0;   // 0 never, 1 every 2nd packet, 2 every 5th, 3 each "M"
    bool longPackets = false;  // a packet 0x01 n pattern is the pattern repeated
    bool wideCharacters = false;
};

// Characters beyond Latin-1 that look like bits or markers but are none.
constexpr std::array<char16_t, 16> WideCharacters = {0xFF2D, 0xFF4D, 0xFF11, 0x2160, 0x216F, 0x0131,
                                                     0x1E3E, 0x00B9, 0xD800, 0xDC00, 0xFEFF, 0x0100,
                                                     0x2028, 0x004D, 0x006D, 0x0031};

// longBudget: characters that long packets may still take in this input,
// enough to pass the assembler's bound a few times and keep the runs fast.
std::u16string PacketText(std::string_view bytes, const TOptions& options, size_t& longBudget) {
    std::u16string text;
    const size_t length = bytes.size() >= 2 ? (static_cast<uint8_t>(bytes[1]) + 1u) * 320u : 0;
    if (options.longPackets && bytes.size() >= 2 && bytes[0] == '\x01' && length <= longBudget) {
        // Long enough to pass the assembler's bound in a few packets.
        longBudget -= length;
        size_t noBudget = 0;
        const std::u16string pattern = PacketText(bytes.substr(2), TOptions{}, noBudget);
        while (!pattern.empty() && text.size() < length) {
            text += pattern;
        }
        return text;
    }
    for (const char byte : bytes) {
        const auto code = static_cast<uint8_t>(byte);
        text += options.wideCharacters && code >= 0xF0 ? WideCharacters[code - 0xF0]
                                                       : static_cast<char16_t>(code);
    }
    return text;
}

std::u16string Printf(const char* format, int32_t value) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, format, static_cast<int>(value));
    return std::u16string(buffer, buffer + std::char_traits<char>::length(buffer));
}

std::vector<std::u16string> SplitAtCommas(std::u16string_view record) {
    std::vector<std::u16string> fields(1);
    for (const char16_t c : record) {
        if (c == u',') {
            fields.emplace_back();
        } else {
            fields.back() += c;
        }
    }
    return fields;
}

std::string ShowFrame(const TDecodedFrame& f) {
    const int32_t values[] = {f.Seconds, f.Minutes, f.Hours, f.Day, f.Year,     f.LSP,
                              f.LS,      f.DSP,     f.DST,   f.TZS, f.TZOffset, f.TZ30M,
                              f.TFOM,    f.Parity,  f.CTQ,   f.SBS};
    std::string out;
    for (const int32_t v : values) {
        out += std::to_string(v) + " ";
    }
    return out;
}

void CheckBinarytoDecimal(std::u16string_view text) {
    // Up to 31 characters every "1" adds its weight; longer texts must not
    // trip the sanitizers either.
    const std::u16string_view weighted = text.substr(0, 31);
    int64_t expected = 0;
    for (size_t i = 0; i < weighted.size(); ++i) {
        expected += weighted[i] == u'1' ? int64_t{1} << i : 0;
    }
    FUZZ_CHECK(BinarytoDecimal(weighted) == expected, "text " + Show(weighted));
    (void)BinarytoDecimal(text);
}

// What the frame handler does with a frame text, and every check on it.
void DecodeAndCheck(std::u16string_view frameText) {
    const TDecodedFrame frame = DecodeFrame(frameText);
    const TDecodedFrame expected = ReferenceDecode(frameText);
    FUZZ_CHECK(frame == expected, "frame text " + Show(frameText) + "\n  decoded:  " +
                                      ShowFrame(frame) + "\n  expected: " + ShowFrame(expected));

    struct TWidth {
        const char* name;
        int32_t value;
        int32_t max;
    };
    const TWidth widths[] = {
        {"Seconds", frame.Seconds, 85},
        {"Minutes", frame.Minutes, 85},
        {"Hours", frame.Hours, 45},
        {"Day", frame.Day, 465},
        {"Year", frame.Year, 165},
        {"LSP", frame.LSP, 1},
        {"LS", frame.LS, 1},
        {"DSP", frame.DSP, 1},
        {"DST", frame.DST, 1},
        {"TZS", frame.TZS, 1},
        {"TZOffset", frame.TZOffset, 15},
        {"TZ30M", frame.TZ30M, 1},
        {"TFOM", frame.TFOM, 15},
        {"Parity", frame.Parity, 1},
        {"CTQ", frame.CTQ, 7},
        {"SBS", frame.SBS, 131071},
    };
    for (const TWidth& w : widths) {
        FUZZ_CHECK(w.value >= 0 && w.value <= w.max, std::string(w.name) + " = " +
                                                         std::to_string(w.value) + " from " +
                                                         Show(frameText));
    }

    const TDisplayTexts texts = FormatDisplayTexts(frame);
    const std::u16string time = Printf("%.2d", frame.Hours) + u":" + Printf("%.2d", frame.Minutes) +
                                u":" + Printf("%.2d", frame.Seconds);
    const std::array<std::u16string, ValueLabelCount> labels = {
        Printf("%.2d", frame.Year),   time,
        Printf("%.3d", frame.Day),    Printf("%d", frame.LSP),
        Printf("%d", frame.LS),       Printf("%d", frame.DSP),
        Printf("%d", frame.DST),      Printf("%d", frame.TZS),
        Printf("%d", frame.TZOffset), Printf("%d", frame.TZ30M),
        Printf("%d", frame.TFOM),     Printf("%d", frame.Parity),
        Printf("%d", frame.CTQ),      Printf("%d", frame.SBS)};
    for (size_t i = 0; i < ValueLabelCount; ++i) {
        FUZZ_CHECK(texts[i] == labels[i], "label " + std::to_string(i) + ": " + Show(texts[i]) +
                                              ", expected " + Show(labels[i]));
    }

    const std::u16string record = FormatCsvRecord(frame);
    FUZZ_CHECK(std::count(record.begin(), record.end(), u',') == 13, "record " + Show(record));
    const std::vector<std::u16string> fields = SplitAtCommas(record);
    // Columns: Year, Day, Time, then the eleven plain values in label order.
    const std::array<size_t, ValueLabelCount> labelOfColumn = {0, 2, 1, 3,  4,  5,  6,
                                                               7, 8, 9, 10, 11, 12, 13};
    for (size_t column = 0; column < fields.size(); ++column) {
        FUZZ_CHECK(fields[column] == labels[labelOfColumn[column]],
                   "column " + std::to_string(column) + " of " + Show(record));
    }
}

class TFailure : public std::runtime_error {
public:
    explicit TFailure(const char* what) : std::runtime_error(what) {}
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TInputReader in(data, size);
    const uint8_t flags = in.Byte();
    TOptions options;
    options.frameFailure = flags & 3;
    options.rawFailure = (flags >> 2) & 3;
    options.longPackets = (flags & 0x10) != 0;
    options.wideCharacters = (flags & 0x20) != 0;
    const char separator = static_cast<char>(in.Byte());

    std::vector<std::u16string> packets;
    size_t longBudget = 4 * TPacketAssembler::MaxFrameTextLength;
    if (!in.Empty()) {
        const std::string_view rest = in.Rest();
        for (size_t begin = 0;;) {
            const size_t end = std::min(rest.find(separator, begin), rest.size());
            packets.push_back(PacketText(rest.substr(begin, end - begin), options, longBudget));
            if (end == rest.size()) {
                break;
            }
            begin = end + 1;
        }
    }

    std::vector<std::u16string> events;
    size_t frames = 0;
    size_t rawPackets = 0;
    TPacketAssembler assembler(
        [&](const std::u16string& frameText) {
            events.push_back(u"frame " + frameText);
            DecodeAndCheck(frameText);
            const size_t index = frames++;
            const bool fail = (options.frameFailure == 1 && index % 2 == 1) ||
                              (options.frameFailure == 2 && index % 3 == 2) ||
                              (options.frameFailure == 3 && frameText.size() % 2 == 1);
            if (fail) {
                throw TFailure("CSV log not writable");
            }
        },
        [&](const std::u16string& packet) {
            events.push_back(u"raw " + packet);
            const size_t index = rawPackets++;
            const bool fail = (options.rawFailure == 1 && index % 2 == 1) ||
                              (options.rawFailure == 2 && index % 5 == 4) ||
                              (options.rawFailure == 3 && packet == u"M");
            if (fail) {
                throw TFailure("raw log not writable");
            }
        });

    // What the assembler must do, followed step by step.
    std::u16string frameText;
    size_t expectedFrames = 0;
    size_t expectedRaw = 0;
    for (size_t i = 0; i < packets.size(); ++i) {
        const std::u16string& packet = packets[i];
        CheckBinarytoDecimal(packet);
        DecodeAndCheck(packet);

        std::vector<std::u16string> expected;
        bool expectFailure = false;
        if (packet == u"M") {
            expected.push_back(u"frame " + frameText);
            const size_t index = expectedFrames++;
            expectFailure = (options.frameFailure == 1 && index % 2 == 1) ||
                            (options.frameFailure == 2 && index % 3 == 2) ||
                            (options.frameFailure == 3 && frameText.size() % 2 == 1);
            frameText.clear();
        } else if (frameText.size() + packet.size() <= TPacketAssembler::MaxFrameTextLength) {
            frameText += packet;
        } else {
            const size_t keep = std::min(packet.size(), TPacketAssembler::MaxFrameTextLength);
            frameText = packet.substr(packet.size() - keep);
        }
        if (!expectFailure) {
            expected.push_back(u"raw " + packet);
            const size_t index = expectedRaw++;
            expectFailure = (options.rawFailure == 1 && index % 2 == 1) ||
                            (options.rawFailure == 2 && index % 5 == 4) ||
                            (options.rawFailure == 3 && packet == u"M");
        }

        events.clear();
        bool failed = false;
        try {
            assembler.assemble_data(packet);
        } catch (const TFailure&) {
            failed = true;
        }
        const std::string where = "packet " + std::to_string(i) + " " + Show(packet);
        FUZZ_CHECK(failed == expectFailure, where);
        FUZZ_CHECK(events == expected,
                   where + ": " + std::to_string(events.size()) + " calls, first " +
                       (events.empty() ? std::string("none") : Show(events[0])) + "; expected " +
                       std::to_string(expected.size()) + ", first " +
                       (expected.empty() ? std::string("none") : Show(expected[0])));
        FUZZ_CHECK(assembler.FrameText() == frameText, where + ": frame text " +
                                                           Show(assembler.FrameText()) +
                                                           ", expected " + Show(frameText));
        FUZZ_CHECK(assembler.FrameText().size() <= TPacketAssembler::MaxFrameTextLength, where);
    }
    return 0;
}
