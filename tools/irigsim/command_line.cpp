#include "tools/irigsim/command_line.h"

#include "tools/irigsim/option_argument.h"
#include "tools/irigsim/utc_time.h"

#include <algorithm>
#include <charconv>
#include <functional>
#include <map>
#include <set>
#include <string_view>

namespace {

template <typename Number> std::optional<Number> ParseNumber(std::string_view text) {
    Number value{};
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || text.empty()) {
        return std::nullopt;
    }
    return value;
}

std::optional<int64_t> ParseInRange(std::string_view text, int64_t low, int64_t high) {
    const auto value = ParseNumber<int64_t>(text);
    if (!value || *value < low || *value > high) {
        return std::nullopt;
    }
    return value;
}

// "+5", "5", "-3.5", "+0.5": sign, whole hours 0..15, and an optional half hour.
bool ParseOffset(std::string_view text, TControlFields& control) {
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    bool halfHour = false;
    if (const size_t dot = text.find('.'); dot != std::string_view::npos) {
        const std::string_view fraction = text.substr(dot + 1);
        if (fraction != "5" && fraction != "0") {
            return false;
        }
        halfHour = fraction == "5";
        text = text.substr(0, dot);
    }
    if (text.empty() || text.front() == '+' || text.front() == '-') {
        return false;
    }
    const auto hours = ParseInRange(text, 0, 15);
    if (!hours) {
        return false;
    }
    control.OffsetNegative = negative;
    control.OffsetHours = static_cast<int>(*hours);
    control.OffsetHalfHour = halfHour;
    return true;
}

// "0:0,30:5,60:15": time quality (0..15) from a second of the run on, the seconds
// strictly ascending.
bool ParseQualityTimeline(std::string_view text, std::vector<TQualityStep>& timeline) {
    timeline.clear();
    while (true) {
        const size_t comma = text.find(',');
        const std::string_view pair = text.substr(0, comma);
        const size_t colon = pair.find(':');
        if (colon == std::string_view::npos) {
            return false;
        }
        const auto second = ParseInRange(pair.substr(0, colon), 0, INT64_MAX);
        const auto quality = ParseInRange(pair.substr(colon + 1), 0, 15);
        if (!second || !quality || (!timeline.empty() && *second <= timeline.back().AtSecond)) {
            return false;
        }
        timeline.push_back({.AtSecond = *second, .Quality = static_cast<int>(*quality)});
        if (comma == std::string_view::npos) {
            return true;
        }
        text.remove_prefix(comma + 1);
    }
}

// A jump of up to about a hundred years either way keeps the calendar in reach.
constexpr int64_t kMaxJumpSeconds = 100LL * 366 * 86400;

bool ParseJump(std::string_view seconds, std::string_view atFrame, TSimOptions& o) {
    const auto jump = ParseInRange(seconds, -kMaxJumpSeconds, kMaxJumpSeconds);
    const auto at = ParseInRange(atFrame, 1, INT64_MAX);
    if (!jump || *jump == 0 || !at) {
        return false;
    }
    o.Device.Jumps.push_back({.Seconds = *jump, .AtFrame = *at});
    return true;
}

// "FRAME:BIT,BIT...": bits of the time fields flipped in one frame.
bool AddTimeBitFlip(std::string_view text, bool parityFits, std::vector<TTimeBitFlip>& flips) {
    const size_t colon = text.find(':');
    if (colon == std::string_view::npos) {
        return false;
    }
    const auto frame = ParseInRange(text.substr(0, colon), 0, INT64_MAX);
    if (!frame) {
        return false;
    }
    TTimeBitFlip flip{.AtFrame = *frame, .Bits = {}, .ParityFits = parityFits};
    std::string_view bits = text.substr(colon + 1);
    while (true) {
        const size_t comma = bits.find(',');
        const auto bit = ParseInRange(bits.substr(0, comma), 1, 74);
        if (!bit || !IsTimeFieldBit(static_cast<int>(*bit))) {
            return false;
        }
        flip.Bits.push_back(static_cast<int>(*bit));
        if (comma == std::string_view::npos) {
            break;
        }
        bits.remove_prefix(comma + 1);
    }
    flips.push_back(std::move(flip));
    return true;
}

// The times the paced run handles in nanoseconds since 1970 stay well within their range.
constexpr int64_t kEarliestPacedUtc = -8'520'336'000; // 1700-01-01T00:00:00Z
constexpr int64_t kLatestPacedUtc = 7'258'118'399;    // 2199-12-31T23:59:59Z

bool IsPacedTime(int64_t utc) {
    return utc >= kEarliestPacedUtc && utc <= kLatestPacedUtc;
}

// "SECONDS@TIME": nothing delivered for SECONDS (1..86400) from the UTC time TIME on.
bool AddStall(std::string_view text, std::vector<TStall>& stalls) {
    const size_t at = text.find('@');
    if (at == std::string_view::npos) {
        return false;
    }
    const auto seconds = ParseInRange(text.substr(0, at), 1, 86400);
    const auto time = ParseUtcTimestamp(text.substr(at + 1));
    if (!seconds || !time || !IsPacedTime(*time)) {
        return false;
    }
    stalls.push_back({.AtNs = *time * kNanosPerSecond, .DurationNs = *seconds * kNanosPerSecond});
    return true;
}

bool AddDstChange(std::string_view text, bool announced, std::vector<TDstChange>& changes) {
    const auto time = ParseUtcTimestamp(text);
    if (time) {
        changes.push_back({.AtUtc = *time, .Announced = announced});
    }
    return time.has_value();
}

// A decimal number, a leading "+" allowed.
std::optional<double> ParseReal(std::string_view text) {
    if (text.size() > 1 && text.front() == '+' && text[1] != '-' && text[1] != '+') {
        text.remove_prefix(1);
    }
    return ParseNumber<double>(text);
}

// "MS@SECONDS": no carrier for MS milliseconds (up to a minute) from SECONDS
// after the first frame's on-time mark.
bool AddDropout(std::string_view text, std::vector<TAmDropout>& dropouts) {
    const size_t at = text.find('@');
    if (at == std::string_view::npos) {
        return false;
    }
    const auto ms = ParseReal(text.substr(0, at));
    const auto seconds = ParseReal(text.substr(at + 1));
    if (!ms || !seconds || !(*ms > 0.0 && *ms <= 60'000.0) || !(*seconds >= 0.0)) {
        return false;
    }
    dropouts.push_back({.AtSeconds = *seconds, .DurationSeconds = *ms / 1000.0});
    return true;
}

using ValueHandler = std::function<bool(std::string_view, TSimOptions&)>;
using FlagHandler = std::function<void(TSimOptions&)>;

// An option naming one frame of a fault, from `lowest` on; repeated, it adds frames.
ValueHandler FrameOption(int64_t lowest, std::vector<int64_t> TDeviceFaults::*frames) {
    return [lowest, frames](std::string_view v, TSimOptions& o) {
        const auto frame = ParseInRange(v, lowest, INT64_MAX);
        if (frame) {
            (o.Device.*frames).push_back(*frame);
        }
        return frame.has_value();
    };
}

// An option setting one of the timing model's times: milliseconds from `lowest` to an hour.
ValueHandler MillisecondsOption(int64_t lowest, int64_t TTimingModel::*milliseconds) {
    return [lowest, milliseconds](std::string_view v, TSimOptions& o) {
        constexpr int64_t kMaxMilliseconds = 3'600'000;
        const auto ms = ParseInRange(v, lowest, kMaxMilliseconds);
        o.Timing.*milliseconds = ms.value_or(0);
        return ms.has_value();
    };
}

// An option setting one of the AM signal's numbers, from `low` to `high`.
ValueHandler AmNumberOption(double low, double high, double TAmOptions::*number) {
    return [low, high, number](std::string_view v, TSimOptions& o) {
        const auto value = ParseReal(v);
        o.Am.*number = value.value_or(0.0);
        return value && *value >= low && *value <= high;
    };
}

// The options of the AM signal alone, and those of the text stream's timing alone.
bool IsAmOption(std::string_view name) {
    static const std::set<std::string_view> names = {
        "--sample-rate", "--carrier-phase", "--ratio", "--amplitude", "--snr",    "--ppm",
        "--inverted",    "--dropout",       "--lead",  "--channels",  "--channel"};
    return names.contains(name);
}

bool IsTextTimingOption(std::string_view name) {
    static const std::set<std::string_view> names = {
        "--fast", "--line-rate", "--timing", "--delay", "--jitter", "--chunk", "--stall"};
    return names.contains(name);
}

bool IsAmOutput(EOutputKind kind) {
    return kind == EOutputKind::AmFile || kind == EOutputKind::AmDevice;
}

const std::map<std::string_view, FlagHandler>& Flags() {
    static const std::map<std::string_view, FlagHandler> flags = {
        {"--pty",
         [](TSimOptions&) {
         }}, // output kind is settled separately
        {"--stdout",
         [](TSimOptions&) {
         }},
        {"--fast",
         [](TSimOptions& o) {
             o.Fast = true;
         }},
        {"--line-rate",
         [](TSimOptions& o) {
             o.Fast = true;
             o.LineRate = true;
         }},
        {"--garbage",
         [](TSimOptions& o) {
             o.Faults.LeadingGarbage = true;
         }},
        {"--nul",
         [](TSimOptions& o) {
             o.Faults.NulBytes = true;
         }},
        {"--high-byte",
         [](TSimOptions& o) {
             o.Faults.HighBytes = true;
         }},
        {"--empty-packet",
         [](TSimOptions& o) {
             o.Faults.EmptyPacket = true;
         }},
        {"--leap-pending",
         [](TSimOptions& o) {
             o.Control.LeapSecondPending = true;
         }},
        {"--leap",
         [](TSimOptions& o) {
             o.Control.LeapSecond = true;
         }},
        {"--dst",
         [](TSimOptions& o) {
             o.Control.Dst = true;
         }},
        {"--dst-pending",
         [](TSimOptions& o) {
             o.Control.DstPending = true;
         }},
        {"--leap-second",
         [](TSimOptions& o) {
             o.Device.InsertLeapSecond = true;
         }},
        {"--odd-parity",
         [](TSimOptions& o) {
             o.Device.OddParity = true;
         }},
        {"--bad-bcd",
         [](TSimOptions& o) {
             o.Device.BadBcd = true;
         }},
        {"--local",
         [](TSimOptions& o) {
             o.Device.LocalTime.Enabled = true;
         }},
        {"--inverted",
         [](TSimOptions& o) {
             o.Am.Inverted = true;
         }},
    };
    return flags;
}

const std::map<std::string_view, ValueHandler>& ValueOptions() {
    static const std::map<std::string_view, ValueHandler> options = {
        {"--link",
         [](std::string_view v, TSimOptions& o) {
             o.LinkPath = v;
             return !v.empty();
         }},
        {"--port",
         [](std::string_view v, TSimOptions& o) {
             o.PortPath = v;
             return !v.empty();
         }},
        {"--frames",
         [](std::string_view v, TSimOptions& o) {
             o.Frames = ParseInRange(v, 1, INT64_MAX);
             return o.Frames.has_value();
         }},
        {"--start",
         [](std::string_view v, TSimOptions& o) {
             o.StartUtc = ParseUtcTimestamp(v);
             return o.StartUtc.has_value();
         }},
        {"--drop-boundary",
         [](std::string_view v, TSimOptions& o) {
             const auto n = ParseInRange(v, 1, INT32_MAX);
             o.Faults.DropBoundaryEvery = n ? static_cast<int>(*n) : 0;
             return n.has_value();
         }},
        {"--flip-bits",
         [](std::string_view v, TSimOptions& o) {
             const auto rate = ParseNumber<double>(v);
             o.Faults.FlipRate = rate ? *rate : 0.0;
             return rate && *rate >= 0.0 && *rate <= 1.0;
         }},
        {"--seed",
         [](std::string_view v, TSimOptions& o) {
             const auto seed = ParseNumber<uint64_t>(v);
             o.Faults.Seed = seed ? *seed : 0;
             o.Timing.Seed = o.Faults.Seed;
             return seed.has_value();
         }},
        {"--offset",
         [](std::string_view v, TSimOptions& o) {
             return ParseOffset(v, o.Control);
         }},
        {"--quality",
         [](std::string_view v, TSimOptions& o) {
             const auto n = ParseInRange(v, 0, 15);
             o.Control.TimeQuality = n ? static_cast<int>(*n) : 0;
             return n.has_value();
         }},
        {"--ctq",
         [](std::string_view v, TSimOptions& o) {
             const auto n = ParseInRange(v, 0, 7);
             o.Control.ContinuousTimeQuality = n ? static_cast<int>(*n) : 0;
             return n.has_value();
         }},
        {"--skip",
         [](std::string_view v, TSimOptions& o) {
             const auto n = ParseInRange(v, 1, INT64_MAX);
             o.Device.SkipEvery = n.value_or(0);
             return n.has_value();
         }},
        {"--quality-timeline",
         [](std::string_view v, TSimOptions& o) {
             return ParseQualityTimeline(v, o.Device.QualityTimeline);
         }},
        {"--drop-frame", FrameOption(0, &TDeviceFaults::DropFrames)},
        {"--repeat-frame", FrameOption(1, &TDeviceFaults::RepeatFrames)},
        {"--bad-parity-frame", FrameOption(0, &TDeviceFaults::BadParityFrames)},
        {"--bad-bcd-frame", FrameOption(0, &TDeviceFaults::BadBcdFrames)},
        {"--flip-time",
         [](std::string_view v, TSimOptions& o) {
             return AddTimeBitFlip(v, true, o.Device.TimeBitFlips);
         }},
        {"--flip-time-bad-parity",
         [](std::string_view v, TSimOptions& o) {
             return AddTimeBitFlip(v, false, o.Device.TimeBitFlips);
         }},
        {"--dst-change",
         [](std::string_view v, TSimOptions& o) {
             return AddDstChange(v, true, o.Device.LocalTime.Changes);
         }},
        {"--dst-change-unannounced",
         [](std::string_view v, TSimOptions& o) {
             return AddDstChange(v, false, o.Device.LocalTime.Changes);
         }},
        {"--timing",
         [](std::string_view v, TSimOptions& o) {
             o.Timing.Pacing = v == "stream" ? EFramePacing::Stream : EFramePacing::Whole;
             return v == "whole" || v == "stream";
         }},
        {"--delay", MillisecondsOption(0, &TTimingModel::DelayMs)},
        {"--jitter", MillisecondsOption(0, &TTimingModel::JitterMs)},
        {"--chunk", MillisecondsOption(1, &TTimingModel::ChunkMs)},
        {"--stall",
         [](std::string_view v, TSimOptions& o) {
             return AddStall(v, o.Timing.Stalls);
         }},
        {"--am",
         [](std::string_view v, TSimOptions& o) {
             o.AmTarget = v;
             return !v.empty();
         }},
        {"--am-device",
         [](std::string_view v, TSimOptions& o) {
             o.AmTarget = v;
             return !v.empty();
         }},
        {"--sample-rate",
         [](std::string_view v, TSimOptions& o) {
             const auto rate = ParseInRange(v, 8000, 192000);
             o.Am.SampleRate = static_cast<int>(rate.value_or(0));
             return rate.has_value();
         }},
        {"--carrier-phase", AmNumberOption(-360.0, 360.0, &TAmOptions::CarrierPhaseDegrees)},
        {"--ratio", AmNumberOption(1.0, 100.0, &TAmOptions::ModulationRatio)},
        {"--amplitude",
         [](std::string_view v, TSimOptions& o) {
             return AmNumberOption(0.0, 1.0, &TAmOptions::Amplitude)(v, o) && o.Am.Amplitude > 0.0;
         }},
        {"--snr",
         [](std::string_view v, TSimOptions& o) {
             const auto snr = ParseReal(v);
             o.Am.SnrDb = snr;
             return snr && *snr >= -20.0 && *snr <= 120.0;
         }},
        {"--ppm", AmNumberOption(-10'000.0, 10'000.0, &TAmOptions::RateErrorPpm)},
        {"--dropout",
         [](std::string_view v, TSimOptions& o) {
             return AddDropout(v, o.Am.Dropouts);
         }},
        {"--lead", AmNumberOption(0.0, 60.0, &TAmOptions::LeadSeconds)},
        {"--channels",
         [](std::string_view v, TSimOptions& o) {
             const auto n = ParseInRange(v, 1, 8);
             o.Am.Channels = static_cast<int>(n.value_or(1));
             return n.has_value();
         }},
        {"--channel",
         [](std::string_view v, TSimOptions& o) {
             const auto n = ParseInRange(v, 0, 7);
             o.Am.Channel = n ? std::optional<int>(static_cast<int>(*n)) : std::nullopt;
             return n.has_value();
         }},
    };
    return options;
}

// What a value must look like, for the options whose values have a shape of their own.
std::string ValueHint(std::string_view name) {
    static const std::map<std::string_view, std::string_view> hints = {
        {"--skip", "N >= 1"},
        {"--quality-timeline",
         "SECONDS:TFOM pairs such as 0:0,30:5, seconds ascending, TFOM 0..15"},
        {"--jump", "SECONDS AT: a whole number of seconds, not 0, within 100 years, and a "
                   "frame number AT >= 1"},
        {"--drop-frame", "a frame number N >= 0"},
        {"--repeat-frame", "a frame number N >= 1"},
        {"--bad-parity-frame", "a frame number N >= 0"},
        {"--bad-bcd-frame", "a frame number N >= 0"},
        {"--flip-time", "FRAME:BITS such as 5:10,21, bits of the time fields"},
        {"--flip-time-bad-parity", "FRAME:BITS such as 5:10,21, bits of the time fields"},
        {"--dst-change", "a UTC time such as 2024-03-31T01:00:00Z"},
        {"--dst-change-unannounced", "a UTC time such as 2024-03-31T01:00:00Z"},
        {"--timing", "whole or stream"},
        {"--delay", "milliseconds 0..3600000"},
        {"--jitter", "milliseconds 0..3600000"},
        {"--chunk", "milliseconds 1..3600000"},
        {"--stall", "SECONDS@TIME such as 5@2024-01-01T00:00:10Z, SECONDS 1..86400, TIME in "
                    "1700..2199"},
        {"--sample-rate", "Hz 8000..192000"},
        {"--carrier-phase", "degrees -360..360"},
        {"--ratio", "1..100"},
        {"--amplitude", "above 0, up to 1"},
        {"--snr", "dB -20..120"},
        {"--ppm", "-10000..10000"},
        {"--dropout", "MS@SECONDS such as 4@2.445, MS above 0 up to 60000, SECONDS >= 0"},
        {"--lead", "seconds 0..60"},
        {"--channels", "1..8"},
        {"--channel", "0..7"},
    };
    const auto hint = hints.find(name);
    return hint == hints.end() ? std::string() : " (" + std::string(hint->second) + ")";
}

} // namespace

TParsedCommandLine ParseCommandLine(const std::vector<std::string>& args) {
    TParsedCommandLine result;
    TSimOptions& options = result.Options;
    std::set<EOutputKind> chosenOutputs;
    const auto chooseOutput = [&](EOutputKind kind) {
        chosenOutputs.insert(kind);
        options.Output = kind;
    };
    bool linkGiven = false;
    // The first option given that only the AM signal, or only the text stream's timing, takes.
    std::string amOption;
    std::string textTimingOption;
    const auto note = [&](std::string_view name) {
        if (IsAmOption(name) && amOption.empty()) {
            amOption = name;
        }
        if (IsTextTimingOption(name) && textTimingOption.empty()) {
            textTimingOption = name;
        }
    };

    for (size_t i = 0; i < args.size(); ++i) {
        std::string_view arg = args[i];
        if (arg == "--help" || arg == "-h") {
            result.ShowHelp = true;
            return result;
        }
        const auto [name, inlineValue] = SplitOptionArgument(arg);

        if (const auto flag = Flags().find(name); flag != Flags().end() && !inlineValue) {
            flag->second(options);
            note(name);
            if (name == "--pty" || name == "--stdout") {
                chooseOutput(name == "--pty" ? EOutputKind::Pty : EOutputKind::Stdout);
            }
            continue;
        }
        if (name == "--jump") {
            // Two values, so no --jump=...
            if (inlineValue || i + 2 >= args.size()) {
                result.Error = "--jump needs two values: SECONDS AT";
                return result;
            }
            const std::string& seconds = args[++i];
            const std::string& atFrame = args[++i];
            if (!ParseJump(seconds, atFrame, options)) {
                result.Error =
                    "bad values for --jump: '" + seconds + "' '" + atFrame + "'" + ValueHint(name);
                return result;
            }
            continue;
        }
        const auto option = ValueOptions().find(name);
        if (option == ValueOptions().end()) {
            result.Error = "unknown option " + std::string(arg);
            return result;
        }
        std::string_view value;
        if (inlineValue) {
            value = *inlineValue;
        } else if (i + 1 < args.size()) {
            value = args[++i];
        } else {
            result.Error = std::string(name) + " needs a value";
            return result;
        }
        if (!option->second(value, options)) {
            result.Error = "bad value for " + std::string(name) + ": '" + std::string(value) + "'" +
                           ValueHint(name);
            return result;
        }
        if (name == "--port") {
            chooseOutput(EOutputKind::Port);
        } else if (name == "--am" || name == "--am-device") {
            chooseOutput(name == "--am" ? EOutputKind::AmFile : EOutputKind::AmDevice);
        }
        note(name);
        linkGiven = linkGiven || name == "--link";
    }

    // Daylight saving time takes an hour off the offset, which must still fit its field.
    constexpr int64_t kLowestDstOffset = -(14 * 3600 + 1800);
    const TLocalTime& local = options.Device.LocalTime;
    const bool daylightSaving = options.Control.Dst || !local.Changes.empty();
    const bool am = IsAmOutput(options.Output);
    const bool amConflict = std::any_of(chosenOutputs.begin(), chosenOutputs.end(), IsAmOutput);
    if (chosenOutputs.size() > 1) {
        result.Error = amConflict
                           ? "choose one output: --pty, --port, --stdout, --am or --am-device"
                           : "choose one of --pty, --port and --stdout";
    } else if (am && !textTimingOption.empty()) {
        result.Error = textTimingOption + " goes with --pty, --port and --stdout only";
    } else if (!am && !amOption.empty()) {
        result.Error = amOption + " goes with --am or --am-device only";
    } else if (options.Output == EOutputKind::AmFile && !options.Frames) {
        result.Error = "--am needs --frames N";
    } else if (options.Am.Channel && *options.Am.Channel >= options.Am.Channels) {
        result.Error = "--channel must be below --channels";
    } else if (linkGiven && options.Output != EOutputKind::Pty) {
        result.Error = "--link goes with --pty only";
    } else if (!local.Changes.empty() && !local.Enabled) {
        result.Error = "--dst-change goes with --local only";
    } else if (local.Enabled && daylightSaving &&
               OffsetSeconds(options.Control) < kLowestDstOffset) {
        result.Error = "with --local and daylight saving time, --offset must be -14.5 or more";
    } else if (!am && !options.Fast && options.StartUtc && !IsPacedTime(*options.StartUtc)) {
        result.Error = "--start before 1700 or after 2199 needs --fast or --line-rate";
    }
    return result;
}

std::string UsageText() {
    return R"(Usage: irigsim [OUTPUT] [TIMING] [FIELDS] [LOCAL TIME] [FAULTS]

Simulates an IRIG-B time-code decoder device: every second it encodes one
IRIG-B frame with the IEEE 1344 control functions, the C37.118 continuous time
quality and the straight binary seconds, and sends it as text the way the
device does: the frame's bits 1 to 99 as "1", "0" and "M" (position markers),
cut into packets that each begin with LF and end with CR, then the boundary
packet "M". A marker inside a frame never stands alone in a packet.

Output (one of):
  --pty             Create a pseudo-terminal in raw mode (the default). Its path
                    is printed as the first line on standard output. A reader
                    can connect at any time. In paced runs bytes nobody has
                    read a second after they went out are dropped: with whole
                    frames a reader that connects gets the current frame
                    first; streamed, it joins the line mid-frame, as on a real
                    line. With --fast nothing is dropped: the simulator waits
                    until the reader takes the frames.
  --link PATH       With --pty: keep a symbolic link PATH to the terminal while
                    running (an existing symbolic link is replaced); it is
                    removed on exit, SIGINT and SIGTERM.
  --port PATH       Write to a serial device, set to 9600 baud, 8 data bits,
                    no parity, 1 stop bit, raw, no flow control.
  --stdout          Write the byte stream to standard output.
  --am FILE         Write the AM IRIG-B signal instead (see below) to FILE, a
                    16-bit PCM WAV file, as fast as it can be made; needs
                    --frames.
  --am-device NAME  Play the AM IRIG-B signal on the ALSA device NAME (hw:1,0,
                    plughw:1, default, ...) at the sound card's pace.

AM IRIG-B (with --am or --am-device): the 1 kHz carrier keyed high for 2, 5
or 8 ms of every 10 ms element (a zero, a one, a position marker), each
second's reference marker on its on-time mark. A file holds the --lead, the
frames, and the reference marker of the second after the last. A sound card
gets the first frame's on-time mark at its converter on a whole second of the
system clock (by its own timestamps and delay); from there its clock keeps
the time, with whatever error it has.
  --sample-rate HZ  8000..192000 (default 48000).
  --carrier-phase DEG
                    The carrier's phase at each element's edge, -360..360
                    (default 0: a rising zero crossing on every edge).
  --ratio R         Modulation ratio, the mark's amplitude over the space's,
                    1..100 (default 10:3, 3.33).
  --amplitude A     The mark's peak, full scale 1 (above 0, up to 1; default
                    0.5).
  --snr DB          White noise: the mark's power over the noise's across the
                    band, -20..120 dB (default none). Seeded by --seed.
  --ppm PPM         The sound card's rate error: it takes RATE * (1 + PPM/10^6)
                    samples a second (-10000..10000; default 0).
  --inverted        The signal upside down, like a pair wired the other way.
  --dropout MS@SECONDS
                    No carrier for MS milliseconds from SECONDS after the first
                    frame's on-time mark (the noise goes on). Repeatable.
  --lead SECONDS    Begin the signal SECONDS (0..60) before the first frame's
                    on-time mark, amid the frames before it: a fraction begins
                    mid-frame. Default 0.
  --channels N      Channels, 1..8 (default 1); each carries the signal unless
  --channel C       names the one that does (0..N-1; the others are silent).
  The frame fields, local time and every fault below apply; the timing options
  (--fast, --line-rate and the timing model) are the text stream's. On the
  signal a skipped or dropped frame is a second without carrier, its boundary
  with it; a left-out boundary (--drop-boundary) is a reference marker without
  carrier; a flipped bit (--flip-bits) is keyed flipped; a zero bit sent as a
  NUL or 0xB0 byte (--nul, --high-byte) is an element without carrier;
  --garbage begins the signal 0.375 s earlier, inside the frame before the
  first; --empty-packet carries no bits and changes nothing.

Timing:
  --fast            Send frames as fast as the output takes them, instead of
                    one frame per second at the start of each second of the
                    system clock. The timing model below is then left aside:
                    it changes when bytes go out, never which.
  --line-rate       Like --fast, but no faster than a real line: 960 characters
                    a second (9600 baud, 8 data bits, no parity, 1 stop bit),
                    frames back to back. For long runs at full line speed.
  --frames N        Stop after N frames (N >= 1); by default run until stopped.
                    Skipped frames (--skip) count: the run lasts N seconds.
                    With --pty the simulator then waits until the reader has
                    taken everything (giving up after 10 s without progress).
  --start TIME      The first frame's UTC time, e.g. 2024-12-31T23:59:00Z; each
                    next frame carries one second more, across day and year
                    ends. Default: the system clock's next second (UTC) when
                    the run starts. Paced, the first frame is due at the next
                    second of the system clock and each next one a second
                    later on the steady clock. Paced runs take years 1700 to
                    2199 only; --fast and --line-rate any.

Timing model (paced runs; TIME is a UTC time as --start takes it, on the
run's time line: the first frame is due at --start, or without it at the
system clock's next second):
  --timing whole|stream
                    whole (the default): all of a frame's bytes at its second.
                    stream: each packet when the device has received its last
                    bit; bit b (1..99) of the frame due at T ends at
                    T + b * 10 ms, so the boundary packet "M" comes at the next
                    second T + 1 s. Leading garbage and an empty packet, which
                    carry no bits, go at T, right behind the boundary before.
  --delay MS        Add MS milliseconds (0..3600000) to every delivery.
  --jitter MS       Add a random 0..MS milliseconds to each packet (seeded by
                    --seed), never passing the packet ahead of it.
  --chunk MS        Deliver only at multiples of MS milliseconds (1..3600000)
                    since 1970, all that is pending at once, like a USB serial
                    adapter's latency timer.
  --stall SECONDS@TIME
                    From TIME on, deliver nothing for SECONDS (1..86400), then
                    all that fell due meanwhile at once. Repeatable.
  Each packet is timed by --timing, then --delay, --jitter, --chunk and the
  stalls in this order. Paced, bytes still unread a second after they went out
  are dropped before the next delivery (see --pty).

Frame fields (the same in every frame; the carried time is not shifted
unless --local):
  --offset [+|-]H[.5]  Time offset: sign (bit 64, 1 for minus), whole hours
                    0..15 (bits 65-68) and half hour (bit 70), e.g. +5, -3.5.
  --quality N       Time quality 0..15 (bits 71-74); see --quality-timeline.
  --ctq N           Continuous time quality 0..7 (bits 76-78).
  --leap-pending    Leap second pending (bit 60), in every frame.
  --leap            Leap second flag (bit 61), in every frame.
  --dst-pending     Daylight saving pending (bit 62).
  --dst             Daylight saving time (bit 63); with --local, the run starts
                    in daylight saving time.
  Bit 75 is even parity over bits 1 to 74 (see --odd-parity).

Local time:
  --local           The device carries local time: carried time = UTC - offset
                    (UTC = carried time + offset, as IEEE 1344 has it), --offset
                    being the standard-time offset. During daylight saving time
                    the carried time is an hour later and the offset field an
                    hour less, so UTC runs on without a step.
  --dst-change TIME Daylight saving time goes on or off (whichever it is not)
                    at the UTC time TIME, e.g. 2024-03-10T07:00:00Z. DST
                    pending (bit 62) is set in the frames of the 59 seconds
                    before it (for a change on the minute: hh:mm:01 to
                    hh:mm:59); bit 63 shows the state. Repeatable; with --local
                    only.
  --dst-change-unannounced TIME
                    The same without DST pending before it: a faulty device.

Clock faults and changes (frame numbers count the seconds of the run from 0,
skipped frames included; "every Nth frame" is frames N-1, 2N-1, 3N-1, ...):
  --skip N          Send nothing for every Nth frame (N >= 1; 1 sends nothing at
                    all): neither its packets nor its boundary. The time goes
                    on, so the receiver misses that second.
  --jump SECONDS AT From frame AT (>= 1) on, the time carried is SECONDS later
                    (earlier when negative; a whole number, not 0, within 100
                    years) and goes on from there. Several jumps add up.
  --leap-second     Insert the leap second 23:59:60 at the end of the first
                    frame's UTC day: 23:59:59, 23:59:60, 00:00:00. Leap second
                    pending (bit 60) is set in the 59 frames 23:59:01 to
                    23:59:59 and clear from 23:59:60 on; the leap second flag
                    (bit 61) stays 0, as for an insertion. From the leap second
                    on the frames carry one second less than the run's clock
                    (the --start time plus the frame number, or the system
                    clock). The carried time counts as UTC, whatever --offset
                    says; a regular leap second ends June 30 or December 31.
  --quality-timeline LIST
                    Time quality that changes during the run: LIST holds
                    SECONDS:TFOM pairs such as 0:0,30:5,60:15, the seconds of
                    the run (frame numbers) strictly ascending, TFOM 0..15. Each
                    TFOM holds from its second on; before the first, --quality.
  --odd-parity      Bit 75 gives odd parity over bits 1 to 74, in every frame.
  --bad-bcd         Every 10th frame (frames 9, 19, 29, ...) carries the seconds
                    as tens digit 7 and units digit 0xB (decoded: 81), which no
                    second has. The rest of the frame stays right: the other
                    fields and the straight binary seconds carry its true time,
                    and the parity bit fits the bits as sent.

Faults in one frame (N is a frame number; each option repeatable):
  --drop-frame N    Frame N is not sent, like a --skip frame.
  --repeat-frame N  Frame N (>= 1) carries the time and fields of frame N-1
                    once more; frame N+1 carries its own time again.
  --bad-parity-frame N
                    Bit 75 of frame N is inverted.
  --bad-bcd-frame N Frame N carries the bad BCD seconds of --bad-bcd.
  --flip-time N:BITS
                    Invert the bits BITS (comma-separated, e.g. 10,21) of frame
                    N; only bits of the time fields: seconds 1-4, 6-8, minutes
                    10-13, 15-17, hours 20-23, 25-26, day 30-33, 35-38, 40-41,
                    year 50-53, 55-58. The parity bit fits the bits as sent, so
                    only the time is wrong; the straight binary seconds stay.
  --flip-time-bad-parity N:BITS
                    The same with the parity bit of the bits before the flips:
                    wrong too when an odd number of bits is flipped.

Line faults:
  --garbage         Garbage bytes before the first LF (a 0xB0 byte among them).
  --nul             A zero bit sent as a NUL byte in every third packet.
  --high-byte       A zero bit sent as the byte 0xB0 in every third packet
                    (another third of the packets than --nul).
  --drop-boundary N Leave out the boundary packet after every Nth frame sent.
  --flip-bits RATE  Flip each "0"/"1" with probability RATE (0..1); markers and
                    parity are not corrected.
  --seed N          Seed of the bit flips and of --jitter (default 1): the same
                    seed gives the same stream at the same times.
  --empty-packet    An empty packet (LF CR) between two frames.

  --help, -h        Show this text.

Everything is deterministic: with --start the bytes sent, and the samples of
--am, follow from the command line alone.

Exit status: 0 when done or stopped by SIGINT/SIGTERM, 1 when the output
cannot be opened or written, 2 for bad usage.
)";
}
