// The packet framer fed random byte blocks must deliver exactly the packets
// of a plain reference framing of the same blocks, and keep its pending text
// below the limit after every read. Packet handlers that fail, feed more
// bytes or change a delimiter in the middle of a read are part of the game,
// as a modal window or a failing log can make them.
//
// Input: a mode byte, the handler's action bytes, block sizes, then the
// stream that is cut into blocks of those sizes in turn.

#include "fuzz_check.h"
#include "input_reader.h"
#include "reference_framer.h"
#include "serial/packet_framer.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr std::array<std::u16string_view, 8> Delimiters = {u"\n", u"\r", u"",     u"<<",
                                                           u">>", u"M",  u"\r\n", u"\n\n"};
constexpr std::array<std::string_view, 6> Feeds = {"\n",          "\r",  "\nM\r",
                                                   "\n0110\r\n1", "xyz", "\r\n\r"};

// Only the first packets of a run act, so that fed bytes cannot feed forever.
constexpr size_t ActingPackets = 32;

enum class TActionKind { None, Fail, Feed, SetStart, SetStop, FeedThenFail };

struct TAction {
    TActionKind kind = TActionKind::None;
    size_t choice = 0;
};

TAction ActionFrom(uint8_t byte) {
    static constexpr std::array<TActionKind, 8> Kinds = {
        TActionKind::None, TActionKind::None,     TActionKind::None,    TActionKind::Fail,
        TActionKind::Feed, TActionKind::SetStart, TActionKind::SetStop, TActionKind::FeedThenFail};
    return {Kinds[byte % 8], static_cast<size_t>(byte >> 3)};
}

// One step at the top level: a block read from the port, or a delimiter set
// between two reads (as the settings step does).
struct TStep {
    bool isBlock = true;
    std::string bytes;
    bool stopString = false;
    size_t choice = 0;
};

struct TScript {
    std::u16string start = u"\n";
    std::u16string stop = u"\r";
    bool firstBlockBeforeSettings = false;
    std::vector<TAction> actions;
    std::vector<TStep> steps;
};

// A size byte below 250 takes that many bytes plus one from the stream. The
// others make a long block around the pending-text limit from a short
// pattern (its length from the next byte, 1 to 8), so that small inputs reach
// the limit too.
struct TBlockSize {
    size_t size = 1;
    bool repeated = false;
};

TBlockSize BlockSize(uint8_t byte) {
    static constexpr std::array<size_t, 6> Long = {512, 1023, 1024, 1025, 1100, 2100};
    return byte < 250 ? TBlockSize{byte + 1u, false} : TBlockSize{Long[byte - 250u], true};
}

std::string Repeated(std::string_view pattern, size_t size) {
    std::string block;
    while (!pattern.empty() && block.size() < size) {
        block.append(pattern.substr(0, size - block.size()));
    }
    return block;
}

std::u16string Latin1(std::string_view bytes) {
    std::u16string text;
    for (const char byte : bytes) {
        text += static_cast<char16_t>(static_cast<unsigned char>(byte));
    }
    return text;
}

TScript ReadScript(TInputReader& in) {
    TScript script;
    const uint8_t mode = in.Byte();
    switch (mode & 7) {
    case 4:
        script.start = u"<<";
        script.stop = u">>";
        break;
    case 5:
        script.start = u"";
        break;
    case 6:
        script.stop = u"";
        break;
    case 7:
        script.start = Latin1(in.Bytes(in.Byte() % 4));
        script.stop = Latin1(in.Bytes(in.Byte() % 4));
        break;
    default: // the device's LF and CR
        break;
    }
    const bool delimiterSteps = (mode & 0x08) != 0;
    for (unsigned n = (mode >> 4) & 7; n > 0; --n) {
        script.actions.push_back(ActionFrom(in.Byte()));
    }
    script.firstBlockBeforeSettings = (mode & 0x80) != 0;

    std::vector<TBlockSize> sizes;
    for (unsigned n = in.Byte() % 4 + 1; n > 0; --n) {
        sizes.push_back(BlockSize(in.Byte()));
    }
    const std::string_view stream = in.Rest();
    // Long blocks in all, per input: enough to cross the limit many times,
    // few enough to keep the runs fast.
    size_t longBudget = 32768;
    size_t next = 0;
    for (size_t block = 0; next < stream.size(); ++block) {
        if (delimiterSteps && static_cast<uint8_t>(stream[next]) == 0xFE &&
            next + 1 < stream.size()) {
            const auto choice = static_cast<uint8_t>(stream[next + 1]);
            script.steps.push_back(
                {false, {}, (choice & 1) != 0, static_cast<size_t>(choice >> 1u)});
            next += 2;
            continue;
        }
        const TBlockSize size = sizes[block % sizes.size()];
        if (size.repeated) {
            const size_t patternLength = static_cast<uint8_t>(stream[next]) % 8 + 1u;
            const std::string_view pattern = stream.substr(next + 1, patternLength);
            const size_t length = size.size <= longBudget ? size.size : pattern.size();
            longBudget -= std::min(longBudget, length);
            script.steps.push_back({true, Repeated(pattern, length), false, 0});
            next += 1 + pattern.size();
            continue;
        }
        const std::string_view bytes = stream.substr(next, size.size);
        script.steps.push_back({true, std::string(bytes), false, 0});
        next += bytes.size();
    }
    return script;
}

class TPacketFailure : public std::runtime_error {
public:
    TPacketFailure() : std::runtime_error("packet handler failed") {}
};

// Runs the script on one framer; returns everything observable, in order.
template <class Framer> std::vector<std::u16string> Run(const TScript& script, const char* name) {
    std::vector<std::u16string> log;
    size_t packets = 0;
    Framer* self = nullptr;
    Framer framer([&](const std::u16string& packet) {
        log.push_back(u"packet " + packet);
        const size_t index = packets++;
        if (script.actions.empty() || index >= ActingPackets) {
            return;
        }
        const TAction action = script.actions[index % script.actions.size()];
        switch (action.kind) {
        case TActionKind::None:
            break;
        case TActionKind::Fail:
            throw TPacketFailure();
        case TActionKind::Feed:
            self->ReceiveBytes(Feeds[action.choice % Feeds.size()]);
            break;
        case TActionKind::SetStart:
            self->SetStartString(Delimiters[action.choice % Delimiters.size()]);
            break;
        case TActionKind::SetStop:
            self->SetStopString(Delimiters[action.choice % Delimiters.size()]);
            break;
        case TActionKind::FeedThenFail:
            self->ReceiveBytes(Feeds[action.choice % Feeds.size()]);
            throw TPacketFailure();
        }
    });
    self = &framer;

    const auto applySettings = [&] {
        framer.SetStopString(script.stop);
        framer.SetStartString(script.start);
    };
    if (!script.firstBlockBeforeSettings) {
        applySettings();
    }
    for (size_t i = 0; i < script.steps.size(); ++i) {
        const TStep& step = script.steps[i];
        if (!step.isBlock) {
            const std::u16string_view value = Delimiters[step.choice % Delimiters.size()];
            if (step.stopString) {
                framer.SetStopString(value);
            } else {
                framer.SetStartString(value);
            }
            log.push_back(u"set delimiter");
        } else {
            try {
                framer.ReceiveBytes(step.bytes);
                log.push_back(u"read done");
            } catch (const TPacketFailure&) {
                log.push_back(u"read failed");
            }
            // Every read that ran a pass, failed or not, leaves less than the
            // limit (an empty read runs none).
            FUZZ_CHECK(step.bytes.empty() || framer.PendingText().size() < Framer::MaxBufferSize,
                       std::string(name) + ": pending text of " +
                           std::to_string(framer.PendingText().size()) + " characters after read " +
                           std::to_string(i));
        }
        log.push_back(u"pending " + framer.PendingText() +
                      (framer.InPacket() ? u" [in]" : u" [out]"));
        if (i == 0 && script.firstBlockBeforeSettings) {
            applySettings();
            log.push_back(u"settings applied, pending " + framer.PendingText());
        }
    }
    return log;
}

std::string Difference(const std::vector<std::u16string>& framer,
                       const std::vector<std::u16string>& reference) {
    size_t i = 0;
    while (i < framer.size() && i < reference.size() && framer[i] == reference[i]) {
        ++i;
    }
    std::string out = "first difference at event " + std::to_string(i) + "\n";
    for (size_t k = i > 4 ? i - 4 : 0; k < i; ++k) {
        out += "  both:      " + Show(framer[k]) + "\n";
    }
    out += "  framer:    " + (i < framer.size() ? Show(framer[i]) : "(no more events)") + "\n";
    out += "  reference: " + (i < reference.size() ? Show(reference[i]) : "(no more events)");
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TInputReader in(data, size);
    const TScript script = ReadScript(in);
    const auto framer = Run<TPacketFramer>(script, "framer");
    const auto reference = Run<TReferenceFramer>(script, "reference");
    FUZZ_CHECK(framer == reference, Difference(framer, reference));
    return 0;
}
