#include "tools/irigsim/command_line.h"

#include "tools/irigsim/utc_time.h"

#include <charconv>
#include <functional>
#include <map>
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
bool ParseOffset(std::string_view text, ControlFields& control) {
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
    control.offsetNegative = negative;
    control.offsetHours = static_cast<int>(*hours);
    control.offsetHalfHour = halfHour;
    return true;
}

using ValueHandler = std::function<bool(std::string_view, SimOptions&)>;
using FlagHandler = std::function<void(SimOptions&)>;

const std::map<std::string_view, FlagHandler>& Flags() {
    static const std::map<std::string_view, FlagHandler> flags = {
        {"--pty",
         [](SimOptions&) {
         }}, // output kind is settled separately
        {"--stdout",
         [](SimOptions&) {
         }},
        {"--fast",
         [](SimOptions& o) {
             o.fast = true;
         }},
        {"--line-rate",
         [](SimOptions& o) {
             o.fast = true;
             o.lineRate = true;
         }},
        {"--garbage",
         [](SimOptions& o) {
             o.faults.leadingGarbage = true;
         }},
        {"--nul",
         [](SimOptions& o) {
             o.faults.nulBytes = true;
         }},
        {"--high-byte",
         [](SimOptions& o) {
             o.faults.highBytes = true;
         }},
        {"--empty-packet",
         [](SimOptions& o) {
             o.faults.emptyPacket = true;
         }},
        {"--leap-pending",
         [](SimOptions& o) {
             o.control.leapSecondPending = true;
         }},
        {"--leap",
         [](SimOptions& o) {
             o.control.leapSecond = true;
         }},
        {"--dst",
         [](SimOptions& o) {
             o.control.dst = true;
         }},
        {"--dst-pending",
         [](SimOptions& o) {
             o.control.dstPending = true;
         }},
    };
    return flags;
}

const std::map<std::string_view, ValueHandler>& ValueOptions() {
    static const std::map<std::string_view, ValueHandler> options = {
        {"--link",
         [](std::string_view v, SimOptions& o) {
             o.linkPath = v;
             return !v.empty();
         }},
        {"--port",
         [](std::string_view v, SimOptions& o) {
             o.portPath = v;
             return !v.empty();
         }},
        {"--frames",
         [](std::string_view v, SimOptions& o) {
             o.frames = ParseInRange(v, 1, INT64_MAX);
             return o.frames.has_value();
         }},
        {"--start",
         [](std::string_view v, SimOptions& o) {
             o.startUtc = ParseUtcTimestamp(v);
             return o.startUtc.has_value();
         }},
        {"--drop-boundary",
         [](std::string_view v, SimOptions& o) {
             const auto n = ParseInRange(v, 1, INT32_MAX);
             o.faults.dropBoundaryEvery = n ? static_cast<int>(*n) : 0;
             return n.has_value();
         }},
        {"--flip-bits",
         [](std::string_view v, SimOptions& o) {
             const auto rate = ParseNumber<double>(v);
             o.faults.flipRate = rate ? *rate : 0.0;
             return rate && *rate >= 0.0 && *rate <= 1.0;
         }},
        {"--seed",
         [](std::string_view v, SimOptions& o) {
             const auto seed = ParseNumber<uint64_t>(v);
             o.faults.seed = seed ? *seed : 0;
             return seed.has_value();
         }},
        {"--offset",
         [](std::string_view v, SimOptions& o) {
             return ParseOffset(v, o.control);
         }},
        {"--quality",
         [](std::string_view v, SimOptions& o) {
             const auto n = ParseInRange(v, 0, 15);
             o.control.timeQuality = n ? static_cast<int>(*n) : 0;
             return n.has_value();
         }},
        {"--ctq",
         [](std::string_view v, SimOptions& o) {
             const auto n = ParseInRange(v, 0, 7);
             o.control.continuousTimeQuality = n ? static_cast<int>(*n) : 0;
             return n.has_value();
         }},
    };
    return options;
}

} // namespace

ParsedCommandLine ParseCommandLine(const std::vector<std::string>& args) {
    ParsedCommandLine result;
    SimOptions& options = result.options;
    bool outputConflict = false;
    std::optional<OutputKind> chosenOutput;
    const auto chooseOutput = [&](OutputKind kind) {
        outputConflict = outputConflict || (chosenOutput && *chosenOutput != kind);
        chosenOutput = kind;
        options.output = kind;
    };
    bool linkGiven = false;

    for (size_t i = 0; i < args.size(); ++i) {
        std::string_view arg = args[i];
        if (arg == "--help" || arg == "-h") {
            result.showHelp = true;
            return result;
        }
        std::string_view name = arg;
        std::optional<std::string_view> inlineValue;
        if (const size_t eq = arg.find('=');
            arg.starts_with("--") && eq != std::string_view::npos) {
            name = arg.substr(0, eq);
            inlineValue = arg.substr(eq + 1);
        }

        if (const auto flag = Flags().find(name); flag != Flags().end() && !inlineValue) {
            flag->second(options);
            if (name == "--pty" || name == "--stdout") {
                chooseOutput(name == "--pty" ? OutputKind::Pty : OutputKind::Stdout);
            }
            continue;
        }
        const auto option = ValueOptions().find(name);
        if (option == ValueOptions().end()) {
            result.error = "unknown option " + std::string(arg);
            return result;
        }
        std::string_view value;
        if (inlineValue) {
            value = *inlineValue;
        } else if (i + 1 < args.size()) {
            value = args[++i];
        } else {
            result.error = std::string(name) + " needs a value";
            return result;
        }
        if (!option->second(value, options)) {
            result.error = "bad value for " + std::string(name) + ": '" + std::string(value) + "'";
            return result;
        }
        if (name == "--port") {
            chooseOutput(OutputKind::Port);
        }
        linkGiven = linkGiven || name == "--link";
    }

    if (outputConflict) {
        result.error = "choose one of --pty, --port and --stdout";
    } else if (linkGiven && options.output != OutputKind::Pty) {
        result.error = "--link goes with --pty only";
    }
    return result;
}

std::string UsageText() {
    return R"(Usage: irigsim [OUTPUT] [TIMING] [FIELDS] [LINE FAULTS]

Simulates an IRIG-B time-code decoder device: every second it encodes one
IRIG-B frame with the IEEE 1344 control functions, the C37.118 continuous time
quality and the straight binary seconds, and sends it as text the way the
device does: the frame's bits 1 to 99 as "1", "0" and "M" (position markers),
cut into packets that each begin with LF and end with CR, then the boundary
packet "M". A marker inside a frame never stands alone in a packet.

Output (one of):
  --pty             Create a pseudo-terminal in raw mode (the default). Its path
                    is printed as the first line on standard output. A reader
                    can connect at any time. In the one-frame-a-second mode a
                    frame nobody has read by the next second is dropped, so a
                    reader that connects gets the current frame first; with
                    --fast nothing is dropped: the simulator waits until the
                    reader takes the frames.
  --link PATH       With --pty: keep a symbolic link PATH to the terminal while
                    running (an existing symbolic link is replaced); it is
                    removed on exit, SIGINT and SIGTERM.
  --port PATH       Write to a serial device, set to 9600 baud, 8 data bits,
                    no parity, 1 stop bit, raw, no flow control.
  --stdout          Write the byte stream to standard output.

Timing:
  --fast            Send frames as fast as the output takes them, instead of
                    one frame per second at the start of each second of the
                    system clock.
  --line-rate       Like --fast, but no faster than a real line: 960 characters
                    a second (9600 baud, 8 data bits, no parity, 1 stop bit),
                    frames back to back. For long runs at full line speed.
  --frames N        Stop after N frames (N >= 1); by default run until stopped.
                    With --pty the simulator then waits until the reader has
                    taken everything (giving up after 10 s without progress).
  --start TIME      The first frame's UTC time, e.g. 2024-12-31T23:59:00Z; each
                    next frame carries one second more, across day and year
                    ends. Default: the system clock (UTC) at each frame.

Frame fields (the same in every frame; the carried time is not shifted):
  --offset [+|-]H[.5]  Time offset: sign (bit 64, 1 for minus), whole hours
                    0..15 (bits 65-68) and half hour (bit 70), e.g. +5, -3.5.
  --quality N       Time quality 0..15 (bits 71-74).
  --ctq N           Continuous time quality 0..7 (bits 76-78).
  --leap-pending    Leap second pending (bit 60).
  --leap            Leap second flag (bit 61).
  --dst-pending     Daylight saving pending (bit 62).
  --dst             Daylight saving time (bit 63).
  Bit 75 is even parity over bits 1 to 74.

Line faults:
  --garbage         Garbage bytes before the first LF (a 0xB0 byte among them).
  --nul             A zero bit sent as a NUL byte in every third packet.
  --high-byte       A zero bit sent as the byte 0xB0 in every third packet
                    (another third of the packets than --nul).
  --drop-boundary N Leave out the boundary packet after every Nth frame.
  --flip-bits RATE  Flip each "0"/"1" with probability RATE (0..1); markers and
                    parity are not corrected.
  --seed N          Seed of the bit flips (default 1): the same seed gives the
                    same stream.
  --empty-packet    An empty packet (LF CR) between two frames.

  --help, -h        Show this text.

Everything is deterministic: with --start the bytes sent follow from the
command line alone.

Exit status: 0 when done or stopped by SIGINT/SIGTERM, 1 when the output
cannot be opened or written, 2 for bad usage.
)";
}
