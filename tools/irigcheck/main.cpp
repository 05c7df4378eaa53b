// irigcheck: checks irigmon's raw logs after the fact. See CheckUsageText().

#include "tools/irigcheck/command_line.h"
#include "tools/irigcheck/csv_output.h"
#include "tools/irigcheck/log_replay.h"
#include "tools/irigcheck/raw_log.h"
#include "tools/irigcheck/raw_log_input.h"
#include "tools/irigcheck/recording_replay.h"
#include "tools/irigcheck/summary_text.h"

#include <exception>
#include <filesystem>
#include <iostream>
#include <map>
#include <optional>
#include <system_error>
#include <utility>
#include <vector>

namespace {

constexpr int ExitClean = 0;
constexpr int ExitFindings = 1;
constexpr int ExitBadInput = 2;

int BadInput(const std::string& message) {
    std::cerr << "irigcheck: " << message << '\n';
    return ExitBadInput;
}

// One file, or one name for a file that is still to be made.
bool SameFile(const std::filesystem::path& a, const std::filesystem::path& b) {
    std::error_code ec;
    if (std::filesystem::equivalent(a, b, ec)) {
        return true;
    }
    const std::filesystem::path fullA = std::filesystem::weakly_canonical(a, ec);
    return !ec && fullA == std::filesystem::weakly_canonical(b, ec) && !ec;
}

// Where --csv-each writes the CSV of a raw log: its name with .csv for .txt,
// as the live program names the two logs of one hour.
std::filesystem::path EachCsvPath(const std::string& dir, const std::string& rawLog) {
    std::filesystem::path name = std::filesystem::path(rawLog).filename();
    if (name.extension() == ".txt") {
        name.replace_extension();
    }
    name += ".csv";
    return std::filesystem::path(dir) / name;
}

std::optional<std::string> FindBadCsvEachDir(const std::string& dir) {
    std::error_code ec;
    const std::filesystem::file_status status = std::filesystem::status(dir, ec);
    if (!std::filesystem::exists(status)) {
        return "--csv-each " + dir + ": no such folder";
    }
    if (!std::filesystem::is_directory(status)) {
        return "--csv-each " + dir + ": not a folder";
    }
    return std::nullopt;
}

// Whether a CSV to be written is one of the raw logs, or is written twice.
std::optional<std::string> FindOverwrite(const TCheckOptions& options) {
    std::map<std::filesystem::path, std::string> eachCsvs; // CSV -> its raw log
    for (const std::string& file : options.Files) {
        if (options.CsvPath && SameFile(*options.CsvPath, file)) {
            return "--csv " + *options.CsvPath + " would overwrite the raw log '" + file + "'";
        }
        if (!options.CsvEachDir) {
            continue;
        }
        const std::filesystem::path csv = EachCsvPath(*options.CsvEachDir, file);
        if (const auto [other, isNew] = eachCsvs.emplace(csv, file); !isNew) {
            return "--csv-each would write " + csv.string() + " for both '" + other->second +
                   "' and '" + file + "'";
        }
        if (options.CsvPath && SameFile(*options.CsvPath, csv)) {
            return "--csv " + *options.CsvPath + " is also the --csv-each CSV of '" + file + "'";
        }
        for (const std::string& input : options.Files) {
            if (SameFile(csv, input)) {
                return "--csv-each " + csv.string() + " would overwrite the raw log '" + input +
                       "'";
            }
        }
    }
    return std::nullopt;
}

// Every log is looked at before anything is written, so that a bad name
// leaves no half-made CSV behind. `inputs`: what wrote each raw log.
std::optional<std::string> FindBadInput(const TCheckOptions& options,
                                        std::vector<ERawLogInput>& inputs) {
    if (options.CsvEachDir) {
        if (auto problem = FindBadCsvEachDir(*options.CsvEachDir)) {
            return problem;
        }
    }
    for (const std::string& file : options.Files) {
        if (const std::string problem = RawLogUnreadable(file); !problem.empty()) {
            return "cannot read '" + file + "': " + problem;
        }
        const TRawLogHead head = LookAtRawLogHead(file);
        if (!head.OtherLogKind.empty()) {
            return "'" + file + "' is " + std::string(head.OtherLogKind) + ", not a raw log (.txt)";
        }
        if (!head.LineEndProblem.empty()) {
            return "'" + file + "': " + std::string(head.LineEndProblem);
        }
        TRawLogInputFound input = FindRawLogInput(file);
        if (!input.Problem.empty()) {
            return std::move(input.Problem);
        }
        inputs.push_back(input.Input);
    }
    return FindOverwrite(options);
}

std::string NoFramesMessage(const std::vector<std::string>& files) {
    if (files.size() == 1) {
        return "no frames: '" + files.front() +
               "' holds no packet with any text (it is empty or holds blank lines only)";
    }
    return "no frames: none of the " + std::to_string(files.size()) +
           " raw logs holds a packet with any text (they are empty or hold blank lines only)";
}

void PrintSummary(const TCheckOptions& options, const TCheckSummary& summary) {
    std::cout << (options.Json
                      ? FormatSummaryJson(summary)
                      : FormatSummaryText(summary, options.ListAll ? 0 : DefaultListLimit));
    std::cout.flush();
}

int CheckRecording(const TCheckOptions& options) {
    const std::string& file = *options.AudioPath;
    if (const std::string problem = RawLogUnreadable(file); !problem.empty()) {
        return BadInput("cannot read '" + file + "': " + problem);
    }
    if (options.CsvPath && SameFile(*options.CsvPath, file)) {
        return BadInput("--csv " + *options.CsvPath + " would overwrite the recording '" + file +
                        "'");
    }
    std::optional<TCsvOutput> csv;
    TLogReplay::RecordOutlet onRecord;
    if (options.CsvPath) {
        csv.emplace(*options.CsvPath);
        onRecord = [&csv](const std::u16string& record) {
            csv->Write(record);
        };
    }
    TLogReplay replay(options.Health, std::move(onRecord), options.OverlapMinutes);
    const int channel = options.AudioChannel.value_or(1);
    const TRecordingTally recording = ReplayRecording(file, channel, replay);
    if (replay.Summary().Frames == 0 && recording.CutByStart + recording.CutByEnd == 0) {
        return BadInput("no frames: no time code read from channel " + std::to_string(channel) +
                        " of '" + file + "'");
    }
    if (csv) {
        csv->Finish();
        if (!csv->Made()) {
            std::cerr << "irigcheck: no frame in the recording, so no CSV: " << *options.CsvPath
                      << " not written\n";
        }
    }
    TCheckSummary summary = replay.Summary();
    summary.Recording = recording;
    PrintSummary(options, summary);
    return summary.HasFindings() ? ExitFindings : ExitClean;
}

int Check(const TCheckOptions& options) {
    if (options.AudioPath) {
        return CheckRecording(options);
    }
    std::vector<ERawLogInput> inputs;
    if (const auto problem = FindBadInput(options, inputs)) {
        return BadInput(*problem);
    }
    std::optional<TCsvOutput> csv;
    if (options.CsvPath) {
        csv.emplace(*options.CsvPath);
    }
    // The CSV of the raw log being read: the live program wrote each record
    // into the CSV of the hour whose raw log took the frame's boundary packet.
    std::optional<TCsvOutput> eachCsv;
    TLogReplay::RecordOutlet onRecord;
    if (csv || options.CsvEachDir) {
        onRecord = [&csv, &eachCsv](const std::u16string& record) {
            if (csv) {
                csv->Write(record);
            }
            if (eachCsv) {
                eachCsv->Write(record);
            }
        };
    }
    TLogReplay replay(options.Health, std::move(onRecord), options.OverlapMinutes);
    bool anyText = false;
    const TRawLineSplitter::LineHandler onLine = [&replay, &anyText](std::string_view line) {
        anyText = anyText || !line.empty();
        replay.Line(line);
    };
    for (size_t i = 0; i < options.Files.size(); ++i) {
        const std::string& file = options.Files[i];
        if (options.CsvEachDir) {
            eachCsv.emplace(EachCsvPath(*options.CsvEachDir, file));
        }
        replay.BeginFile(file, inputs[i]);
        const TRawLogRead read = ReadRawLogLines(file, onLine);
        if (!read.ok()) {
            return BadInput("cannot read '" + file + "': " + read.Error);
        }
        replay.EndFile(read.LastLineUnended);
        if (eachCsv) {
            eachCsv->Finish();
            if (!eachCsv->Made()) {
                std::cerr << "irigcheck: no frame completes in '" << file
                          << "', so no CSV: " << EachCsvPath(*options.CsvEachDir, file).string()
                          << " not written\n";
            }
        }
    }
    if (!anyText && replay.Summary().Frames == 0) {
        return BadInput(NoFramesMessage(options.Files));
    }
    if (csv) {
        csv->Finish();
        if (!csv->Made()) {
            std::cerr << "irigcheck: no frame in the raw logs, so no CSV: " << *options.CsvPath
                      << " not written\n";
        }
    }

    const TCheckSummary& summary = replay.Summary();
    PrintSummary(options, summary);
    return summary.HasFindings() ? ExitFindings : ExitClean;
}

} // namespace

int main(int argc, char** argv) {
    const TCheckCommandLine parsed =
        ParseCheckCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    switch (parsed.Action) {
    case TCheckCommandLine::EAction::Help:
        std::cout << CheckUsageText();
        return ExitClean;
    case TCheckCommandLine::EAction::Version:
        std::cout << "irigcheck " << IRIGMON_VERSION << '\n';
        return ExitClean;
    case TCheckCommandLine::EAction::Error:
        return BadInput(parsed.Error + "\nTry 'irigcheck --help' for more.");
    case TCheckCommandLine::EAction::Check:
        break;
    }
    try {
        return Check(parsed.Options);
    } catch (const std::exception& error) {
        return BadInput(error.what());
    }
}
