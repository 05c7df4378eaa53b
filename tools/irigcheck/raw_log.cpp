#include "tools/irigcheck/raw_log.h"

#include "common/text.h"
#include "decode/frame_output.h"
#include "health/health_record.h"
#include "tools/irigcheck/log_input.h"

#include <cstring>

namespace {

// Where the CR LF that ends the line at `from` begins; npos when the bytes
// hold none (a CR as their last byte may still be followed by its LF).
size_t FindCrLf(std::string_view bytes, size_t from) {
    const char* const begin = bytes.data();
    const char* const end = begin + bytes.size();
    for (const char* at = begin + from; at < end;) {
        const void* cr = std::memchr(at, '\r', static_cast<size_t>(end - at));
        if (cr == nullptr) {
            return std::string_view::npos;
        }
        const char* found = static_cast<const char*>(cr);
        if (found + 1 < end && found[1] == '\n') {
            return static_cast<size_t>(found - begin);
        }
        at = found + 1;
    }
    return std::string_view::npos;
}

} // namespace

TRawLines SplitRawLines(std::string_view bytes) {
    TRawLines result;
    size_t begin = 0;
    while (begin < bytes.size()) {
        const size_t end = bytes.find("\r\n", begin);
        if (end == std::string_view::npos) {
            result.Lines.push_back(bytes.substr(begin));
            result.LastLineUnended = true;
            break;
        }
        result.Lines.push_back(bytes.substr(begin, end - begin));
        begin = end + 2;
    }
    return result;
}

void TRawLineSplitter::Feed(std::string_view block, const LineHandler& onLine) {
    size_t begin = 0;
    if (!carried_.empty()) {
        // The carried line ends in this block: at its first byte when that is
        // the LF to a CR the last block ended with, else at its first CR LF.
        if (carried_.back() == '\r' && !block.empty() && block.front() == '\n') {
            carried_.pop_back();
            begin = 1;
        } else {
            const size_t end = FindCrLf(block, 0);
            if (end == std::string_view::npos) {
                Carry(block);
                return;
            }
            Carry(block.substr(0, end));
            begin = end + 2;
        }
        HandOver(carried_, onLine);
        carried_.clear();
    }
    for (;;) {
        const size_t end = FindCrLf(block, begin);
        if (end == std::string_view::npos) {
            Carry(block.substr(begin));
            return;
        }
        HandOver(block.substr(begin, end - begin), onLine);
        begin = end + 2;
    }
}

bool TRawLineSplitter::Finish(const LineHandler& onLine) {
    if (carried_.empty()) {
        return false;
    }
    HandOver(carried_, onLine);
    carried_.clear();
    return true;
}

void TRawLineSplitter::Carry(std::string_view bytes) {
    carried_.append(bytes);
    // Cut back only now and then, so that a long line is not moved for
    // every block it straddles.
    if (carried_.size() > 2 * MaxLineLength) {
        carried_.erase(0, carried_.size() - MaxLineLength);
    }
}

void TRawLineSplitter::HandOver(std::string_view line, const LineHandler& onLine) const {
    onLine(line.size() > MaxLineLength ? line.substr(line.size() - MaxLineLength) : line);
}

std::string RawLogUnreadable(const std::filesystem::path& path) {
    return TLogInput(path).Problem();
}

TRawLogRead ReadRawLogLines(const std::filesystem::path& path,
                            const TRawLineSplitter::LineHandler& onLine) {
    TRawLogRead read;
    TLogInput in(path);
    if (!in.Open()) {
        read.Error = in.Problem();
        return read;
    }
    std::string block(RawLogBlockSize, '\0');
    TRawLineSplitter splitter;
    for (;;) {
        const ssize_t got = in.ReadFull(block.data(), block.size());
        if (got < 0) {
            read.Error = "read error";
            return read;
        }
        if (got == 0) {
            break;
        }
        splitter.Feed(std::string_view(block.data(), static_cast<size_t>(got)), onLine);
    }
    read.LastLineUnended = splitter.Finish(onLine);
    return read;
}

std::string_view LineEndProblem(std::string_view head) {
    const bool cr = head.find('\r') != std::string_view::npos;
    const bool lf = head.find('\n') != std::string_view::npos;
    if (lf && !cr) {
        return "lines end in LF only: is this a raw log written by irigmon?";
    }
    if (cr && !lf) {
        return "lines end in CR only: is this a raw log written by irigmon?";
    }
    return {};
}

TRawLogHead LookAtRawLogHead(const std::filesystem::path& path) {
    TLogInput in(path);
    std::string head(RawLogHeadSize, '\0');
    const ssize_t got = in.Open() ? in.ReadFull(head.data(), head.size()) : 0;
    head.resize(got > 0 ? static_cast<size_t>(got) : 0);

    TRawLogHead found;
    // The headers are short and end in CR LF.
    const std::string_view firstLine = std::string_view(head).substr(0, head.find("\r\n"));
    if (firstLine == ToLatin1(CsvHeader)) {
        found.OtherLogKind = "a decoded CSV log";
    } else if (firstLine == ToLatin1(HealthLogHeader(false)) ||
               firstLine == ToLatin1(HealthLogHeader(true))) {
        found.OtherLogKind = "a health log";
    } else {
        found.LineEndProblem = LineEndProblem(head);
    }
    return found;
}
