#pragma once
// The lines waiting for one log, oldest first, kept as the bytes the log will
// hold (Latin-1, each line ended by CR LF) so that a run of them goes out in
// one write. Each line carries its place among all lines waiting anywhere.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

class TWaitingLines {
public:
    // Memory a waiting line takes besides its bytes.
    static constexpr size_t LineOverhead = 2 * sizeof(uint64_t);

    bool Empty() const { return lines_.empty(); }
    size_t Lines() const { return lines_.size(); }
    // Bytes of the lines plus their overhead.
    size_t Footprint() const { return bytes_.size() - head_ + lines_.size() * LineOverhead; }
    // Place of the oldest line; only when not Empty().
    uint64_t OldestPlace() const { return lines_.front().place; }

    // Adds a line; returns the footprint it adds.
    size_t Push(uint64_t place, std::u16string_view line);
    // The oldest lines as one run of bytes, as many whole lines as fit in
    // maxBytes but at least one; lines is set to how many.
    std::string_view Oldest(size_t maxBytes, size_t& lines) const;
    // Drops the oldest lines; returns the footprint they took.
    size_t PopOldest(size_t lines);

private:
    struct TLine {
        uint64_t place;
        uint64_t end; // where the line ends in the stream of all bytes ever pushed
    };
    static_assert(sizeof(TLine) == LineOverhead);

    // The waiting bytes are bytes_[head_...]; bytes_[0] is at base_ in the
    // stream. The space before head_ is given back from time to time.
    std::string bytes_;
    size_t head_ = 0;
    uint64_t base_ = 0;
    std::deque<TLine> lines_;
};
