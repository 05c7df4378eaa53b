#pragma once
// Reading a raw log back: every line, ended by CR LF, is the text of one
// packet as the device sent it (without its LF and CR), in order of arrival.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

struct TRawLines {
    // Views into the file's bytes, without their CR LF.
    std::vector<std::string_view> lines;
    // The file ends inside a line: bytes after the last CR LF (they still make
    // a line of their own).
    bool lastLineUnended = false;
};

// A packet never holds a CR (it ends the packet), so the first CR LF always
// ends a line; a lone LF stays inside its line, as it stayed inside its packet.
TRawLines SplitRawLines(std::string_view bytes);

// The whole file, or a message that says why it cannot be read.
struct TFileBytes {
    std::string bytes;
    std::string error;
    bool ok() const { return error.empty(); }
};
TFileBytes ReadRawLogFile(const std::filesystem::path& path);

// The same test without reading the file: empty when it can be read.
std::string RawLogUnreadable(const std::filesystem::path& path);

// Which other log of the program a file is, judged by its header line ("a
// decoded CSV log", "a health log"); empty for any other file. Those are easily
// given by mistake, and hold no line that is a boundary packet.
std::string_view OtherLogKind(const std::filesystem::path& path);
