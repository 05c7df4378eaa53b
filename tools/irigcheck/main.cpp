// irigcheck: checks irigmon's raw logs after the fact. See CheckUsageText().

#include "tools/irigcheck/command_line.h"
#include "tools/irigcheck/csv_output.h"
#include "tools/irigcheck/log_replay.h"
#include "tools/irigcheck/raw_log.h"
#include "tools/irigcheck/summary_text.h"

#include <exception>
#include <filesystem>
#include <iostream>
#include <optional>
#include <system_error>

namespace {

constexpr int ExitClean = 0;
constexpr int ExitFindings = 1;
constexpr int ExitBadInput = 2;

int BadInput(const std::string& message) {
    std::cerr << "irigcheck: " << message << '\n';
    return ExitBadInput;
}

bool SameFile(const std::filesystem::path& a, const std::filesystem::path& b) {
    std::error_code ec;
    return std::filesystem::equivalent(a, b, ec);
}

// Every log is looked at before anything is written, so that a bad name
// leaves no half-made CSV behind.
std::optional<std::string> FindBadInput(const TCheckOptions& options) {
    for (const std::string& file : options.files) {
        if (const std::string problem = RawLogUnreadable(file); !problem.empty()) {
            return "cannot read '" + file + "': " + problem;
        }
        if (const std::string_view kind = OtherLogKind(file); !kind.empty()) {
            return "'" + file + "' is " + std::string(kind) + ", not a raw log (.txt)";
        }
        if (options.csvPath && SameFile(*options.csvPath, file)) {
            return "--csv " + *options.csvPath + " would overwrite the raw log '" + file + "'";
        }
    }
    return std::nullopt;
}

int Check(const TCheckOptions& options) {
    if (const auto problem = FindBadInput(options)) {
        return BadInput(*problem);
    }
    std::optional<TCsvOutput> csv;
    if (options.csvPath) {
        csv.emplace(*options.csvPath);
    }
    TLogReplay replay(options.health, [&csv](const std::u16string& record) {
        if (csv) {
            csv->Write(record);
        }
    });
    for (const std::string& file : options.files) {
        const TFileBytes content = ReadRawLogFile(file);
        if (!content.ok()) {
            return BadInput("cannot read '" + file + "': " + content.error);
        }
        const TRawLines raw = SplitRawLines(content.bytes);
        replay.BeginFile(file);
        for (const std::string_view line : raw.lines) {
            replay.Line(line);
        }
        replay.EndFile(raw.lastLineUnended);
    }
    if (csv) {
        csv->Finish();
        if (!csv->Made()) {
            std::cerr << "irigcheck: no frame in the raw logs, so no CSV: " << *options.csvPath
                      << " not written\n";
        }
    }

    const TCheckSummary& summary = replay.Summary();
    std::cout << (options.json
                      ? FormatSummaryJson(summary)
                      : FormatSummaryText(summary, options.listAll ? 0 : DefaultListLimit));
    std::cout.flush();
    return summary.HasFindings() ? ExitFindings : ExitClean;
}

} // namespace

int main(int argc, char** argv) {
    const TCheckCommandLine parsed =
        ParseCheckCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    switch (parsed.action) {
    case TCheckCommandLine::EAction::Help:
        std::cout << CheckUsageText();
        return ExitClean;
    case TCheckCommandLine::EAction::Version:
        std::cout << "irigcheck " << IRIGMON_VERSION << '\n';
        return ExitClean;
    case TCheckCommandLine::EAction::Error:
        return BadInput(parsed.error + "\nTry 'irigcheck --help' for more.");
    case TCheckCommandLine::EAction::Check:
        break;
    }
    try {
        return Check(parsed.options);
    } catch (const std::exception& error) {
        return BadInput(error.what());
    }
}
