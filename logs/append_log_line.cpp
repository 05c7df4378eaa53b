#include "logs/append_log_line.h"

#include "logs/log_file_append.h"

void AppendLogLine(std::u16string_view FileName, std::optional<std::u16string_view> Header,
                   std::u16string_view Line) {
    AppendLogLine(TLogFile(std::u16string(FileName)), Header, Line);
}

void AppendLogLine(const TLogFile& File, std::optional<std::u16string_view> Header,
                   std::u16string_view Line) {
    std::string bytes;
    bytes.reserve(Line.size() + 2);
    EncodeLogLine(bytes, Line);
    AppendLineBytes(File, Header, bytes);
}

void AppendLogLines(const TLogFile& File, std::optional<std::u16string_view> Header,
                    std::span<const std::u16string> Lines) {
    if (Lines.empty()) {
        return;
    }
    size_t size = 0;
    for (const std::u16string& line : Lines) {
        size += line.size() + 2;
    }
    std::string bytes;
    bytes.reserve(size);
    for (const std::u16string& line : Lines) {
        EncodeLogLine(bytes, line);
    }
    AppendLineBytes(File, Header, bytes);
}
