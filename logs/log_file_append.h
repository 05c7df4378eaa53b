#pragma once
// The steps under every log write: open, lock, one write, close; and the
// encoding of lines into the bytes that write takes.

#include "logs/in_out_error.h"
#include "logs/log_file.h"

#include <optional>
#include <string>
#include <string_view>

// Appends line to out as the log holds it: Latin-1, then CR LF.
void EncodeLogLine(std::string& out, std::u16string_view line);

// Appends lineBytes (whole lines, each ended by CR LF) to the file in one
// write; when the call creates the file and a header is given, the header
// line comes first. Part of a line left at the end by a writer killed in its
// write is cut off first; a file that held only that is treated as new. Raises EInOutError when a
// step fails, and then leaves the file as the call found it: a file it created is gone again, the
// bytes it wrote into an existing file are cut off again.
void AppendLineBytes(const TLogFile& file, std::optional<std::u16string_view> header,
                     std::string_view lineBytes);
