#pragma once
// The one way log lines are written: every call opens the file, writes its
// lines (behind the header line when it creates the file) and closes it again,
// so other programs may read a log at any time. A call that fails leaves the
// file as it found it: no part of its lines, and no file it created.

#include "logs/in_out_error.h"
#include "logs/log_file.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>

// Appends Line and CR LF to FileName, written in Latin-1. When the call creates
// the file and a Header is given, the header line comes first. Raises
// EInOutError when any step fails.
void AppendLogLine(std::u16string_view FileName, std::optional<std::u16string_view> Header,
                   std::u16string_view Line);
// The same for a file whose path was worked out once, when its name was made.
void AppendLogLine(const TLogFile& File, std::optional<std::u16string_view> Header,
                   std::u16string_view Line);

// Appends several lines with one open, one write and one close: all of them,
// in order, each ended by CR LF, or, when the call fails, none. An empty list
// leaves the file system alone.
void AppendLogLines(const TLogFile& File, std::optional<std::u16string_view> Header,
                    std::span<const std::u16string> Lines);
