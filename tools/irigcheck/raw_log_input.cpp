#include "tools/irigcheck/raw_log_input.h"

#include "health/frame_shape.h"
#include "tools/irigcheck/health_log_reader.h"
#include "tools/irigcheck/log_input.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr std::string_view CrLf = "\r\n";
// A whole frame's line, its CR LF, and a boundary line behind it: what must
// be in the buffer to judge a line.
constexpr size_t LookSize = FrameTextLength + 2 + 3;
// The most the buffer keeps of one block for the next.
constexpr size_t CarrySize = 2 * LookSize;

bool WholeFrame(std::string_view line) {
    return std::all_of(line.begin(), line.end(),
                       [](char c) { return c == '0' || c == '1' || c == 'M' || c == '?'; });
}

std::string Quoted(const std::filesystem::path& path) {
    return "'" + path.string() + "'";
}

} // namespace

TRawLogInputScanner::TRawLogInputScanner()
    : buffer_(new char[CarrySize + RawLogBlockSize + CrLf.size()]),
      base_(-static_cast<int64_t>(CrLf.size())) {
    CrLf.copy(buffer_.get(), CrLf.size());
    size_ = CrLf.size();
    lineFrom_ = size_;
}

void TRawLogInputScanner::Took(size_t got) {
    size_ += got;
    Scan(false);
    // Only what a search still has to look at stays.
    size_t keep = size_;
    if (!signs_.FirstBoundary) {
        keep = std::min(keep, boundaryFrom_);
    }
    if (!signs_.FirstWholeFrame) {
        keep = std::min(keep, lineFrom_);
    }
    std::memmove(buffer_.get(), buffer_.get() + keep, size_ - keep);
    size_ -= keep;
    base_ += static_cast<int64_t>(keep);
    boundaryFrom_ -= std::min(boundaryFrom_, keep);
    lineFrom_ -= std::min(lineFrom_, keep);
}

void TRawLogInputScanner::Feed(std::string_view bytes) {
    while (!bytes.empty()) {
        const size_t piece = std::min(bytes.size(), RawLogBlockSize);
        bytes.copy(Room(), piece);
        Took(piece);
        bytes.remove_prefix(piece);
    }
}

TRawLogInputSigns TRawLogInputScanner::Finish() {
    // A CR LF after the last byte ends the last line as the others.
    CrLf.copy(Room(), CrLf.size());
    size_ += CrLf.size();
    Scan(true);
    return signs_;
}

void TRawLogInputScanner::Scan(bool atEnd) {
    LookForBoundary();
    LookForWholeFrame(atEnd);
}

void TRawLogInputScanner::LookForBoundary() {
    if (signs_.FirstBoundary) {
        return;
    }
    const std::string_view bytes(buffer_.get(), size_);
    const size_t found = bytes.find("\r\nM\r\n", boundaryFrom_);
    if (found != std::string_view::npos) {
        signs_.FirstBoundary = static_cast<uint64_t>(base_ + static_cast<int64_t>(found + 2));
        return;
    }
    // The next block may complete a boundary the last four bytes begin.
    boundaryFrom_ = std::max(boundaryFrom_, size_ > 4 ? size_ - 4 : 0);
}

void TRawLogInputScanner::LookForWholeFrame(bool atEnd) {
    const char* const bytes = buffer_.get();
    while (!signs_.FirstWholeFrame) {
        const size_t at = lineFrom_;
        if (inLine_) {
            const size_t end = std::string_view(bytes, size_).find(CrLf, at);
            if (end == std::string_view::npos) {
                // Its last byte may be the CR of the line's end.
                lineFrom_ = size_ > at ? size_ - 1 : at;
                return;
            }
            lineFrom_ = end + CrLf.size();
            inLine_ = false;
            continue;
        }
        if (!atEnd && size_ - at < LookSize) {
            return;
        }
        // A line that begins at or before the stretch's last CR holds that CR
        // in its first 99 bytes: no whole frame. At the end the stretch
        // always reaches the buffer's last CR LF.
        const size_t stretch = std::min(FrameTextLength, size_ - at);
        if (const void* cr = memrchr(bytes + at, '\r', stretch)) {
            const size_t crAt = static_cast<size_t>(static_cast<const char*>(cr) - bytes);
            // The next line begins behind it when it begins a CR LF.
            inLine_ = bytes[crAt + 1] != '\n';
            lineFrom_ = crAt + (inLine_ ? 1 : 2);
            continue;
        }
        if (stretch < FrameTextLength) {
            lineFrom_ = size_; // nothing left
            return;
        }
        const size_t end = at + FrameTextLength;
        if (std::string_view(bytes + end, 2) != CrLf) {
            // A longer line.
            lineFrom_ = end;
            inLine_ = true;
            continue;
        }
        lineFrom_ = end + CrLf.size();
        const bool boundaryNext =
            size_ - lineFrom_ >= 3 && std::string_view(bytes + lineFrom_, 3) == "M\r\n";
        if (!boundaryNext && WholeFrame(std::string_view(bytes + at, FrameTextLength))) {
            signs_.FirstWholeFrame = static_cast<uint64_t>(base_ + static_cast<int64_t>(at));
        }
    }
}

uint64_t RawLogLineAt(const std::filesystem::path& path, uint64_t offset) {
    TLogInput in(path);
    std::string block(RawLogBlockSize, '\0');
    uint64_t line = 1;
    uint64_t read = 0;
    bool crBefore = false;
    while (read < offset && in.Open()) {
        const ssize_t got =
            in.ReadFull(block.data(), std::min<uint64_t>(block.size(), offset - read));
        if (got <= 0) {
            break;
        }
        for (const char c : std::string_view(block.data(), static_cast<size_t>(got))) {
            line += crBefore && c == '\n' ? 1 : 0;
            crBefore = c == '\r';
        }
        read += static_cast<uint64_t>(got);
    }
    return line;
}

TRawLogInputFound FindRawLogInput(const std::filesystem::path& path) {
    TRawLogInputScanner scanner;
    TLogInput in(path);
    while (in.Open() && !scanner.Decided()) {
        const ssize_t got = in.ReadFull(scanner.Room(), RawLogBlockSize);
        if (got <= 0) {
            break;
        }
        scanner.Took(static_cast<size_t>(got));
    }
    const TRawLogInputSigns signs = scanner.Finish();

    const std::filesystem::path healthPath = HealthLogBeside(path);
    const THealthLogReader health(healthPath);
    const bool audioHealth = health.Open() && health.OnTimeMarks();
    const auto packets = [&] {
        return "packets of a serial input (the boundary \"M\" on line " +
               std::to_string(RawLogLineAt(path, *signs.FirstBoundary)) + ")";
    };
    const auto frames = [&] {
        return "frames of an audio input (a whole frame on line " +
               std::to_string(RawLogLineAt(path, *signs.FirstWholeFrame)) + ")";
    };
    TRawLogInputFound found;
    if (signs.FirstBoundary && signs.FirstWholeFrame) {
        found.Problem = Quoted(path) + " holds both " + packets() + " and " + frames() +
                        ": a raw log is read as the one or the other";
    } else if (audioHealth && signs.FirstBoundary) {
        found.Problem = Quoted(path) + " holds " + packets() + ", but its health log " +
                        Quoted(healthPath) + " is one of an audio input";
    } else if (health.Open() && !audioHealth && signs.FirstWholeFrame) {
        found.Problem = Quoted(path) + " holds " + frames() + ", but its health log " +
                        Quoted(healthPath) + " is one of a serial input";
    }
    found.Input = signs.FirstWholeFrame || audioHealth ? ERawLogInput::Audio : ERawLogInput::Serial;
    return found;
}
