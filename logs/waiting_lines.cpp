#include "logs/waiting_lines.h"

#include "logs/log_file_append.h"

#include <algorithm>

size_t TWaitingLines::Push(uint64_t place, std::u16string_view line) {
    const size_t before = bytes_.size();
    EncodeLogLine(bytes_, line);
    lines_.push_back({place, base_ + bytes_.size()});
    return bytes_.size() - before + LineOverhead;
}

std::string_view TWaitingLines::Oldest(size_t maxBytes, size_t& lines) const {
    // The line ends grow along the queue: a search finds the run, so that a
    // write that fails costs no walk over a long backlog.
    const uint64_t start = base_ + head_;
    const auto last =
        std::upper_bound(lines_.begin(), lines_.end(), start + maxBytes,
                         [](uint64_t limit, const TLine& line) { return limit < line.end; });
    lines = std::max<size_t>(1, static_cast<size_t>(last - lines_.begin()));
    return std::string_view(bytes_).substr(head_, lines_[lines - 1].end - start);
}

size_t TWaitingLines::PopOldest(size_t lines) {
    lines = std::min(lines, lines_.size());
    if (lines == 0) {
        return 0;
    }
    const uint64_t start = base_ + head_;
    const uint64_t end = lines_[lines - 1].end;
    lines_.erase(lines_.begin(), lines_.begin() + static_cast<std::ptrdiff_t>(lines));
    head_ = static_cast<size_t>(end - base_);
    if (lines_.empty()) {
        std::string().swap(bytes_); // a long backlog gives its memory back
        base_ = end;
        head_ = 0;
    } else if (head_ > bytes_.size() - head_) {
        // Move the rest to the front once the dropped bytes outweigh it: each
        // byte moves at most about once, and the buffer does not keep growing.
        bytes_.erase(0, head_);
        base_ = end;
        head_ = 0;
    }
    return static_cast<size_t>(end - start) + lines * LineOverhead;
}
