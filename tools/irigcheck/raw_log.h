#pragma once
// Reading a raw log back: every line, ended by CR LF, is the text of one
// packet as the device sent it (without its LF and CR), in order of arrival;
// in a raw log of an audio input, the text of one frame the demodulator read
// (see raw_log_input.h).

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

struct TRawLines {
    // Views into the file's bytes, without their CR LF.
    std::vector<std::string_view> Lines;
    // The file ends inside a line: bytes after the last CR LF (they still make
    // a line of their own).
    bool LastLineUnended = false;
};

// A packet never holds a CR (it ends the packet), so the first CR LF always
// ends a line; a lone LF stays inside its line, as it stayed inside its packet.
// For bytes already in memory; a file is read with ReadRawLogLines.
TRawLines SplitRawLines(std::string_view bytes);

// The same cut made on bytes that come in blocks of any size: a line may
// straddle blocks, even its CR and its LF may. Lines within a block are handed
// over as views into it; only the line a block ends inside is copied.
class TRawLineSplitter {
public:
    using LineHandler = std::function<void(std::string_view line)>;

    // The frame assembler keeps no more than the last this many characters of
    // a packet, so a longer line is handed over as its last MaxLineLength
    // bytes: the replay comes out the same, and a file without any CR LF
    // cannot make the splitter grow without end.
    static constexpr size_t MaxLineLength = 65536;

    // Every line the block completes, in order.
    void Feed(std::string_view block, const LineHandler& onLine);
    // The bytes after the last CR LF, as a line of their own; whether there
    // were any. The splitter is then ready for the next file.
    bool Finish(const LineHandler& onLine);

private:
    void Carry(std::string_view bytes);
    void HandOver(std::string_view line, const LineHandler& onLine) const;

    // The beginning of the line the last block ended inside (its tail only,
    // when it is longer than MaxLineLength).
    std::string carried_;
};

// Reads the file block by block and hands every line over as soon as it is
// whole, so memory does not grow with the file's size.
struct TRawLogRead {
    std::string Error; // why the file could not be read to its end
    bool LastLineUnended = false;
    bool ok() const { return Error.empty(); }
};
inline constexpr size_t RawLogBlockSize = 256 * 1024;
TRawLogRead ReadRawLogLines(const std::filesystem::path& path,
                            const TRawLineSplitter::LineHandler& onLine);

// Whether the file can be opened: empty when it can, else a message that says why.
std::string RawLogUnreadable(const std::filesystem::path& path);

// What a look at the first bytes of a file finds that makes it no raw log:
// empty when nothing does. Another log of the program ("a decoded CSV log",
// "a health log" of either input, judged by its header line) is easily given
// by mistake and holds no line that is a boundary packet; a file whose lines
// end in LF only or CR only was not written by irigmon, and read as a raw log
// it would be one long line.
struct TRawLogHead {
    std::string_view OtherLogKind;
    std::string_view LineEndProblem;
};
inline constexpr size_t RawLogHeadSize = 4096;
TRawLogHead LookAtRawLogHead(const std::filesystem::path& path);

// The line-end test on the first bytes of a file: a raw log's lines end in
// CR LF, and a packet holds no CR, so the first bytes of a raw log that hold a
// line end hold a CR. Empty when they do, or when they hold no line end at all.
std::string_view LineEndProblem(std::string_view head);
