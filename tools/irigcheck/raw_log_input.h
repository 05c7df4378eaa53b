#pragma once
// Which input wrote a raw log. From the serial decoder every line is one
// packet the device sent, and every frame ends with the boundary packet, a
// line "M". From an audio input every line is the text of one frame the
// demodulator read: 99 characters of 0, 1, M and ? (fewer for a frame cut
// short), and never a lone "M" (a marker read where bit 1 belongs begins the
// next frame). The health log beside a raw log of an audio input has the
// header of frames timed by their on-time marks.

#include "tools/irigcheck/raw_log.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

enum class ERawLogInput : uint8_t { Serial, Audio };

// Where the first line that only one of the inputs writes begins, as a byte
// offset into the file; empty for none.
struct TRawLogInputSigns {
    std::optional<uint64_t> FirstBoundary;
    // A whole frame on one line. A device that sends a frame in one packet
    // follows it with the boundary: such a line is a packet.
    std::optional<uint64_t> FirstWholeFrame;
};

// Looks for both signs in a file's bytes, read block by block into its own
// room. Every byte must be seen, so the look is made cheap: a whole frame's
// line holds no CR, so a stretch of a frame's length with a CR in it holds
// no whole frame before that CR, and the lines of a serial raw log are
// passed over a frame's length at a time.
class TRawLogInputScanner {
public:
    TRawLogInputScanner();

    // Room for RawLogBlockSize bytes; Took says how many were put there.
    char* Room() { return buffer_.get() + size_; }
    void Took(size_t got);
    // Bytes already in memory, in pieces of any size.
    void Feed(std::string_view bytes);
    // Both signs are found: the rest of the file cannot change what it is.
    bool Decided() const { return signs_.FirstBoundary && signs_.FirstWholeFrame; }
    TRawLogInputSigns Finish();

private:
    void Scan(bool atEnd);
    void LookForBoundary();
    void LookForWholeFrame(bool atEnd);

    std::unique_ptr<char[]> buffer_;
    size_t size_ = 0;
    // The file offset of buffer_[0]; the buffer begins with a CR LF before
    // the file's first byte, so that its first line begins as all others.
    int64_t base_ = 0;
    size_t boundaryFrom_ = 0; // where the search for "\r\nM\r\n" goes on
    size_t lineFrom_ = 0;     // where the next line to look at begins
    // lineFrom_ lies inside a line that can be no whole frame: its end is
    // looked for.
    bool inLine_ = false;
    TRawLogInputSigns signs_;
};

// The line, from 1, that begins at byte `offset` of the file.
uint64_t RawLogLineAt(const std::filesystem::path& path, uint64_t offset);

// The input that wrote the raw log at `path`, judged by the health log beside
// it and by all of its lines; Problem says why the log cannot be read as
// either: its lines show both inputs, or they and its health log disagree.
// A read error is left for the replay's reading of the log to report.
struct TRawLogInputFound {
    ERawLogInput Input = ERawLogInput::Serial;
    std::string Problem;
};
TRawLogInputFound FindRawLogInput(const std::filesystem::path& path);
