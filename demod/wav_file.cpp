/*
 * Reads and writes 16-bit PCM WAV files, putting numbers together byte by byte so that the host's
 * byte order does not matter. The reader's constructor walks the chunks and stops with the file at
 * the first sample; both read calls then draw on one byte buffer and one count of frames left. The
 * writer puts down a header with its two sizes still zero, appends samples, and fills the sizes in
 * when closed. Failures come out as exceptions that name the path.
 */
#include "demod/wav_file.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

namespace {

constexpr uint16_t kFormatPcm = 1;
constexpr uint16_t kFormatExtensible = 0xFFFE;
// 12 bytes of RIFF and WAVE, 24 of format chunk and 8 of data chunk head. The RIFF size does not
// count its own first 8 bytes, so it is the data plus 36.
constexpr size_t kHeaderBytes = 44;
// The RIFF sizes are 32 bits wide.
constexpr uint64_t kMaxDataBytes = 0xFFFFFFFFu - (kHeaderBytes - 8);

// Low byte first: 0x44, 0xAC gives 0xAC44, or 44100.
uint16_t Get16(const unsigned char* p) {
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

// Each byte is widened to unsigned before the shift; as a plain int, a top byte of 0x80 or more
// would run into the sign bit.
uint32_t Get32(const unsigned char* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

void Put16(unsigned char* p, uint32_t value) {
    p[0] = static_cast<unsigned char>(value);
    p[1] = static_cast<unsigned char>(value >> 8);
}

void Put32(unsigned char* p, uint32_t value) {
    Put16(p, value);
    Put16(p + 2, value >> 16);
}

[[noreturn]] void Fail(const std::filesystem::path& path, const std::string& why) {
    throw std::runtime_error(path.string() + ": " + why);
}

// The array of five is four letters and the terminator, which is left out of the comparison.
bool Is(const unsigned char* p, const char (&id)[5]) {
    return std::equal(p, p + 4, id);
}

} // namespace

TWavReader::TWavReader(const std::filesystem::path& path)
    : path_(path), file_(path, std::ios::binary) {
    if (!file_) {
        Fail(path_, "cannot be opened");
    }
    // A failure to get the size is kept here, not thrown; the data size is then taken as the
    // header states it.
    std::error_code error;
    const auto fileSize = static_cast<int64_t>(std::filesystem::file_size(path_, error));
    std::array<unsigned char, 40> head{};
    if (!file_.read(reinterpret_cast<char*>(head.data()), 12) || !Is(head.data(), "RIFF") ||
        !Is(head.data() + 8, "WAVE")) {
        Fail(path_, "not a WAV file");
    }
    bool haveFormat = false;
    int blockAlign = 0;
    for (;;) {
        std::array<unsigned char, 8> chunk{};
        if (!file_.read(reinterpret_cast<char*>(chunk.data()), 8)) {
            Fail(path_, haveFormat ? "no data chunk" : "no format chunk");
        }
        const uint32_t size = Get32(chunk.data() + 4);
        if (Is(chunk.data(), "fmt ")) {
            if (size < 16) {
                Fail(path_, "format chunk too short");
            }
            // Reads no more than the buffer holds; the seek below passes over the rest, and over
            // the pad byte that follows a chunk of odd size.
            const size_t take = std::min<size_t>(size, head.size());
            if (!file_.read(reinterpret_cast<char*>(head.data()),
                            static_cast<std::streamsize>(take))) {
                Fail(path_, "format chunk cut off");
            }
            file_.seekg(static_cast<std::streamoff>(size - take + (size & 1)), std::ios::cur);
            uint16_t tag = Get16(head.data());
            if (tag == kFormatExtensible && take >= 26) {
                tag = Get16(head.data() + 24); // the sub-format's first two bytes
            }
            if (tag != kFormatPcm) {
                Fail(path_, "not PCM (format " + std::to_string(tag) + ")");
            }
            format_.Channels = Get16(head.data() + 2);
            format_.SampleRate = static_cast<int>(Get32(head.data() + 4));
            blockAlign = Get16(head.data() + 12);
            const int bits = Get16(head.data() + 14);
            if (bits != 16) {
                Fail(path_, std::to_string(bits) + "-bit samples; only 16-bit PCM is read");
            }
            // Also guards what comes later: a block of exactly two bytes a channel is never zero
            // when the data size is divided by it, and matches the frame size the read calls use.
            if (format_.Channels < 1 || format_.SampleRate < 1 ||
                blockAlign != 2 * format_.Channels) {
                Fail(path_, "inconsistent format chunk");
            }
            haveFormat = true;
        } else if (Is(chunk.data(), "data")) {
            if (!haveFormat) {
                Fail(path_, "data before the format chunk");
            }
            // The stated size may exceed what the file holds, as when a recording was cut off, so
            // it is held to the bytes really there. With 1001 bytes left in a mono file this gives
            // 500 frames, the odd byte dropped.
            int64_t bytes = size;
            const auto at = static_cast<int64_t>(file_.tellg());
            if (!error && at >= 0) {
                bytes = std::min(bytes, fileSize - at);
            }
            format_.Frames = bytes / blockAlign;
            framesLeft_ = format_.Frames;
            return;
        } else {
            // Widened before the pad byte is added, so that a size of 0xFFFFFFFF does not wrap to
            // zero. A seek past the end shows up as a failed read of the next chunk head.
            file_.seekg(static_cast<std::streamoff>(size) + (size & 1), std::ios::cur);
        }
    }
}

// Asks for no more than the frames left, so that chunks behind the data are not taken for samples.
// A short read counts whole frames only and ends the data: later calls return 0.
size_t TWavReader::ReadBytes(size_t frames) {
    frames = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(frames), framesLeft_));
    const size_t frameBytes = 2 * static_cast<size_t>(format_.Channels);
    bytes_.resize(frames * frameBytes);
    file_.read(reinterpret_cast<char*>(bytes_.data()), static_cast<std::streamsize>(bytes_.size()));
    const size_t got = static_cast<size_t>(file_.gcount()) / frameBytes;
    framesLeft_ = got < frames ? 0 : framesLeft_ - static_cast<int64_t>(got);
    return got;
}

// Uses up whole frames whatever the channel, so a second call for another channel gets the frames
// after these, not the same ones. In stereo, channel 1 starts at byte 2 and steps by 4.
size_t TWavReader::ReadChannel(int channel, std::span<int16_t> out) {
    if (channel < 0 || channel >= format_.Channels) {
        throw std::invalid_argument(path_.string() + ": no channel " + std::to_string(channel));
    }
    const size_t frames = ReadBytes(out.size());
    const size_t frameBytes = 2 * static_cast<size_t>(format_.Channels);
    const unsigned char* p = bytes_.data() + 2 * static_cast<size_t>(channel);
    for (size_t i = 0; i < frames; ++i, p += frameBytes) {
        out[i] = static_cast<int16_t>(Get16(p));
    }
    return frames;
}

// The span counts samples, not frames: room for 1001 values in stereo takes 500 frames and leaves
// the last value untouched.
size_t TWavReader::ReadFrames(std::span<int16_t> out) {
    const auto channels = static_cast<size_t>(format_.Channels);
    const size_t frames = ReadBytes(out.size() / channels);
    for (size_t i = 0; i < frames * channels; ++i) {
        out[i] = static_cast<int16_t>(Get16(bytes_.data() + 2 * i));
    }
    return frames;
}

TWavWriter::TWavWriter(const std::filesystem::path& path, int sampleRate, int channels)
    : path_(path), file_(path, std::ios::binary | std::ios::trunc), channels_(channels) {
    if (channels < 1 || channels > 0xFFFF || sampleRate < 1) {
        Fail(path_, "no such format");
    }
    if (!file_) {
        Fail(path_, std::string("cannot be created: ") + std::strerror(errno));
    }
    // The size fields at bytes 4 and 40 stay zero until Close knows the length.
    std::array<unsigned char, kHeaderBytes> head{};
    std::copy_n("RIFF", 4, head.begin());
    std::copy_n("WAVEfmt ", 8, head.begin() + 8);
    Put32(&head[16], 16);
    Put16(&head[20], kFormatPcm);
    Put16(&head[22], static_cast<uint32_t>(channels));
    Put32(&head[24], static_cast<uint32_t>(sampleRate));
    Put32(&head[28], static_cast<uint32_t>(sampleRate) * 2u * static_cast<uint32_t>(channels));
    Put16(&head[32], 2u * static_cast<uint32_t>(channels));
    Put16(&head[34], 16);
    std::copy_n("data", 4, head.begin() + 36);
    if (!file_.write(reinterpret_cast<const char*>(head.data()), head.size())) {
        Fail(path_, "cannot be written");
    }
}

TWavWriter::~TWavWriter() {
    try {
        Close();
    } catch (...) {
        // The destructor cannot report it; Close can.
    }
}

// The checks all come before the write, so a refused block leaves both the file and the byte count
// as they were.
void TWavWriter::Write(std::span<const int16_t> interleaved) {
    if (interleaved.size() % static_cast<size_t>(channels_) != 0) {
        Fail(path_, "a partial frame");
    }
    if (!file_.is_open()) {
        Fail(path_, "already closed");
    }
    if (dataBytes_ + 2 * interleaved.size() > kMaxDataBytes) {
        Fail(path_, "too long for a WAV file");
    }
    bytes_.resize(2 * interleaved.size());
    for (size_t i = 0; i < interleaved.size(); ++i) {
        Put16(&bytes_[2 * i], static_cast<uint16_t>(interleaved[i]));
    }
    if (!file_.write(reinterpret_cast<const char*>(bytes_.data()),
                     static_cast<std::streamsize>(bytes_.size()))) {
        Fail(path_, "cannot be written");
    }
    dataBytes_ += bytes_.size();
}

// Does nothing the second time, so the destructor may follow an explicit call. After 1000 bytes of
// samples it writes 1036 at byte 4 and 1000 at byte 40.
void TWavWriter::Close() {
    if (!file_.is_open()) {
        return;
    }
    std::array<unsigned char, 4> size{};
    Put32(size.data(), static_cast<uint32_t>(dataBytes_ + kHeaderBytes - 8));
    file_.seekp(4);
    file_.write(reinterpret_cast<const char*>(size.data()), 4);
    Put32(size.data(), static_cast<uint32_t>(dataBytes_));
    file_.seekp(40);
    file_.write(reinterpret_cast<const char*>(size.data()), 4);
    file_.close();
    // Stream errors stick, so this one test covers the seeks, both writes and the final flush.
    if (!file_) {
        Fail(path_, "cannot be written");
    }
}
