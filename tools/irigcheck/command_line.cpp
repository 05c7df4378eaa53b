#include "tools/irigcheck/command_line.h"

#include "common/text.h"
#include "settings/setting_values.h"
#include "settings/settings_catalogue.h"
#include "tools/irigsim/option_argument.h"

#include <string_view>

namespace {

// The minutes of a text the "Log Overlap" setting accepts (IsLogOverlap).
int OverlapMinutes(std::u16string_view text) {
    int minutes = 0;
    for (const char16_t digit : text) {
        minutes = minutes * 10 + (digit - u'0');
    }
    return minutes;
}

std::optional<std::string> ParseValue(std::string_view name, std::string_view value,
                                      TCheckOptions& options) {
    if (name == "--csv") {
        if (value.empty()) {
            return "--csv needs a file name";
        }
        options.CsvPath = std::string(value);
    } else if (name == "--csv-each") {
        if (value.empty()) {
            return "--csv-each needs a folder";
        }
        options.CsvEachDir = std::string(value);
    } else if (name == "--audio") {
        if (value.empty()) {
            return "--audio needs a WAV file";
        }
        options.AudioPath = std::string(value);
    } else if (name == "--channel") {
        const bool digits = !value.empty() && value.size() <= 2 &&
                            value.find_first_not_of("0123456789") == std::string_view::npos;
        const int channel = digits ? std::stoi(std::string(value)) : 0;
        if (channel < 1) {
            return "bad value for --channel: '" + std::string(value) + "' (1 is the left channel)";
        }
        options.AudioChannel = channel;
    } else if (name == "--overlap") {
        const std::u16string minutes = FromUtf8(value);
        if (!IsLogOverlap(minutes)) {
            return "bad value for --overlap: '" + std::string(value) + "' (whole minutes, 0 to 59)";
        }
        options.OverlapMinutes = OverlapMinutes(minutes);
    } else if (name == "--parity") {
        const auto sense = ParitySenseFromText(FromUtf8(value));
        if (!sense) {
            return "bad value for --parity: '" + std::string(value) + "' (Even, Odd or None)";
        }
        options.Health.Parity = *sense;
    } else if (name == "--offset-sign") {
        const auto sign = OffsetSignFromText(FromUtf8(value));
        if (!sign) {
            return "bad value for --offset-sign: '" + std::string(value) +
                   "' ('IEEE 1344' or 'C37.118-2005')";
        }
        options.Health.OffsetSign = *sign;
    }
    return std::nullopt;
}

bool TakesValue(std::string_view name) {
    return name == "--csv" || name == "--csv-each" || name == "--audio" || name == "--channel" ||
           name == "--overlap" || name == "--parity" || name == "--offset-sign";
}

} // namespace

int DefaultOverlapMinutes() {
    return OverlapMinutes(CatalogueEntry(ESetting::LogOverlap).ProgramDefault);
}

TCheckCommandLine ParseCheckCommandLine(const std::vector<std::string>& args) {
    TCheckCommandLine result;
    TCheckOptions& options = result.Options;
    const auto fail = [&result](std::string message) {
        result.Action = TCheckCommandLine::EAction::Error;
        result.Error = std::move(message);
        return result;
    };
    bool optionsEnded = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        if (optionsEnded || !arg.starts_with("-") || arg == "-") {
            options.Files.push_back(args[i]);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        if (arg == "--help" || arg == "-h") {
            result.Action = TCheckCommandLine::EAction::Help;
            return result;
        }
        if (arg == "--version") {
            result.Action = TCheckCommandLine::EAction::Version;
            return result;
        }
        if (arg == "--json") {
            options.Json = true;
            continue;
        }
        if (arg == "--all") {
            options.ListAll = true;
            continue;
        }
        auto [name, value] = SplitOptionArgument(arg);
        if (!TakesValue(name)) {
            return fail("unknown option " + std::string(arg));
        }
        if (!value) {
            if (i + 1 >= args.size()) {
                return fail(std::string(name) + " needs a value");
            }
            value = args[++i];
        }
        if (const auto error = ParseValue(name, *value, options)) {
            return fail(*error);
        }
    }
    if (options.AudioPath) {
        if (!options.Files.empty()) {
            return fail("--audio checks one recording: no raw log may be given with it");
        }
        if (options.CsvEachDir) {
            return fail("--csv-each is for raw logs; with --audio, use --csv");
        }
        return result;
    }
    if (options.AudioChannel) {
        return fail("--channel is for --audio");
    }
    if (options.Files.empty()) {
        return fail("no raw log given");
    }
    return result;
}

std::string CheckUsageText() {
    return R"USAGE(Usage: irigcheck [OPTIONS] RAW_LOG...
       irigcheck [OPTIONS] --audio FILE.wav

Checks the raw logs (.txt) that irigmon writes, after the fact. Every line of
a raw log is one packet the device sent, and the line "M" a frame boundary;
irigcheck plays the lines back through the same framing, frame assembly,
decoding and clock health checks as the live program and prints a summary:
how many frames, the first and the last frame time, the missing frames and
where the gaps are, the jumps in the time, and each check that failed with its
count and its first and last frame.

A raw log written from an audio input (Input=Audio) holds a frame a line
instead, each checked as it is, at its on-time mark as the health log beside
it keeps it. Which input wrote a log is told by its health log's header and
by its lines (a lone "M" is a serial input's, a whole frame on one line an
audio input's); a log that shows both, or is at odds with its health log, is
refused. A last line shorter than a frame that the health log holds no record
for is the frame the capture stopping cut: no CSV record, no check.

Give the logs in time order: they are read as one stream, a frame may begin
in one log and end in the next, and the time runs on from one log into the
next. A shell pattern such as logs/*.txt sorts by name, and log names begin
with the date and time they were made (yymmdd,hhnn), so name order is time
order (within one century, and unless the log clock is local time and the
clocks went back).

Options:
  --csv OUT        Write the decoded CSV log of these raw logs to OUT, byte for
                   byte as the live program wrote it: the header line, then one
                   record per frame, CR LF line ends, Latin-1. OUT is replaced.
                   No frame, no file (the live program makes none either).
  --csv-each DIR   Write one decoded CSV log per raw log into the folder DIR,
                   named as the raw log with .csv for .txt, byte for byte as the
                   live program wrote the CSV of that hour: the records of the
                   frames whose boundary packet is in that raw log (a frame
                   that began in the log before is completed in this one, as
                   live). A raw log that completes no frame gets no CSV (live
                   made none), which is said on standard error. An existing
                   CSV of that name is replaced. May be given with --csv.
  --audio FILE     Check a recording of the AM time code (a WAV file of 16-bit
                   PCM, 8000 to 192000 samples a second) instead of raw logs:
                   the frames the demodulator reads go through the same
                   decoding and health checks, and --csv writes their records
                   as the live CSV log would. A frame the recording begins or
                   ends inside gives no record and is counted as cut; a frame
                   read with faults is a frame that fails its checks, with its
                   record. Findings name the frame's on-time mark in seconds
                   from the recording's start. The recording keeps no
                   wall-clock time: PC - IRIG is not measured from it.
  --channel N      The Audio Channel of the recording to read, from 1 (the
                   left channel, the default).
  --overlap MIN    The "Log Overlap" setting the logs were written with: a raw
                   log covers at most an hour plus MIN minutes. Whole minutes,
                   0 to 59; the default is the setting's, 2.
  --json           Print the summary as JSON instead of text.
  --all            List every gap and jump in the text summary (by default the
                   first 20 of each; --json always lists all).
  --parity SENSE   The parity bit 75 completes: Even (the default), Odd or None
                   (no parity check), as the "Parity Check" setting.
  --offset-sign S  How the time offset turns a frame's time into UTC: 'IEEE 1344'
                   (the default) or 'C37.118-2005', as the "Offset Sign" setting.
  --help           Show this text.
  --version        Show the version.
  --               Every argument after it is a raw log.
                   --csv-each and raw logs do not go with --audio.

What a raw log can tell, and what it cannot:
  A raw log keeps the packets but not when they arrived, so the frames' own
  times stand in for their arrival: the next frame with a readable time is
  taken to arrive as many seconds after the previous one as the clock counts
  between their times (leap seconds included when the frames announce them).
  - A gap of n seconds is n - 1 missing frames.
  - A frame whose time does not follow on - backwards, the same second again,
    or a step the clock cannot make such as 23:59:60 without an announcement -
    is a jump, its size measured from the second after the previous frame
    with a readable time.
  - A jump forward cannot be told from a gap: it shows as missing frames.
  - Time when monitoring was stopped, or the program was not running, also
    shows as missing frames.
  - A frame whose time cannot be read (its shape or BCD check failed) is not
    missing; the frames around it are compared with each other.
  - PC - IRIG, its mean and jitter, and the hourly counts need the arrival
    times on the PC's clock: only the health log beside a raw log keeps them
    (for an audio input, the frames' on-time marks).
  - Text the serial line lost or the framer dropped never reached the raw log.

Where findings are shown: "frame N" counts the frames from 1 over all the logs
(frame N is record N of the CSV, on line N + 1 of the file --csv writes), with
its UTC time, or, when its time cannot be read, the Year,Day,Time it carries
as the CSV shows them; "(file:line)" is the line of its boundary packet (in a
raw log of an audio input, of the frame itself).

Raw logs are read block by block: memory does not grow with their size. A
line longer than 65536 bytes counts as its last 65536 bytes, all of a packet
that the frame assembler keeps.

Exit status: 0 nothing found; 1 findings (a failed check, a missing frame, a
jump, or packets without any boundary); 2 bad usage, a log that cannot be read
(a folder, or a FIFO, device or socket, refused at once) or is no raw log (a
decoded CSV or health log, lines that end in LF only or CR only), a raw log of
both inputs or at odds with its health log, no frames at all (the logs are
empty or hold blank lines only), a recording that cannot be
read, is no 16-bit PCM WAV, lacks the channel or holds no time code, or a CSV
that cannot be written.
)USAGE";
}
