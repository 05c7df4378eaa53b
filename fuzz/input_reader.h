#pragma once
// Reads a fuzzer's input from the front: single bytes for choices, runs of
// bytes for data. Past the end every byte reads as 0 and every run as empty,
// so a short input is still a complete (if simple) case.

#include <cstddef>
#include <cstdint>
#include <string_view>

class TInputReader {
public:
    TInputReader(const uint8_t* data, size_t size)
        : rest_(reinterpret_cast<const char*>(data), size) {}

    bool Empty() const { return rest_.empty(); }
    size_t Remaining() const { return rest_.size(); }

    uint8_t Byte() {
        if (rest_.empty()) {
            return 0;
        }
        const auto byte = static_cast<uint8_t>(rest_.front());
        rest_.remove_prefix(1);
        return byte;
    }

    // Up to count bytes (fewer at the end of the input).
    std::string_view Bytes(size_t count) {
        const std::string_view run = rest_.substr(0, count);
        rest_.remove_prefix(run.size());
        return run;
    }

    std::string_view Rest() { return Bytes(rest_.size()); }

    // The next byte, without taking it.
    int Peek() const { return rest_.empty() ? -1 : static_cast<uint8_t>(rest_.front()); }

private:
    std::string_view rest_;
};
