#include "tools/irigcheck/raw_log.h"

#include "common/text.h"
#include "decode/frame_output.h"
#include "health/health_record.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <system_error>

TRawLines SplitRawLines(std::string_view bytes) {
    TRawLines result;
    size_t begin = 0;
    while (begin < bytes.size()) {
        const size_t end = bytes.find("\r\n", begin);
        if (end == std::string_view::npos) {
            result.lines.push_back(bytes.substr(begin));
            result.lastLineUnended = true;
            break;
        }
        result.lines.push_back(bytes.substr(begin, end - begin));
        begin = end + 2;
    }
    return result;
}

std::string RawLogUnreadable(const std::filesystem::path& path) {
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) {
        return "is a directory";
    }
    errno = 0;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return errno != 0 ? std::strerror(errno) : "cannot be opened";
    }
    return {};
}

TFileBytes ReadRawLogFile(const std::filesystem::path& path) {
    TFileBytes file;
    file.error = RawLogUnreadable(path);
    if (!file.ok()) {
        return file;
    }
    std::ifstream in(path, std::ios::binary);
    file.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad()) {
        file.error = "read error";
    }
    return file;
}

std::string_view OtherLogKind(const std::filesystem::path& path) {
    // Both headers are short: a look at the first bytes is enough.
    std::ifstream in(path, std::ios::binary);
    std::string firstLine(256, '\0');
    in.read(firstLine.data(), static_cast<std::streamsize>(firstLine.size()));
    firstLine.resize(static_cast<size_t>(in.gcount()));
    firstLine = firstLine.substr(0, firstLine.find("\r\n"));
    if (firstLine == ToLatin1(CsvHeader)) {
        return "a decoded CSV log";
    }
    if (firstLine == ToLatin1(HealthLogHeader())) {
        return "a health log";
    }
    return {};
}
