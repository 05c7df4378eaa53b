#pragma once
// WAV files of 16-bit PCM, mono or of any number of channels: a reader that
// hands out one chosen channel (or whole frames) block by block, so a long
// recording never has to fit in memory, and a writer. Both throw
// std::runtime_error naming the file and what is wrong with it.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <span>
#include <vector>

struct TWavFormat {
    int SampleRate = 0;
    int Channels = 0;
    int64_t Frames = 0; // one sample of every channel each
};

class TWavReader {
public:
    // Reads the header. A data chunk that claims more than the file holds
    // (a recording cut off) ends where the file ends.
    explicit TWavReader(const std::filesystem::path& path);

    const TWavFormat& Format() const { return format_; }
    // Up to out.size() samples of `channel` (0 the first), from where the
    // last read ended; fewer only at the end of the data. Throws
    // std::invalid_argument for a channel the file does not have.
    size_t ReadChannel(int channel, std::span<int16_t> out);
    // Up to out.size() / Channels whole frames, interleaved.
    size_t ReadFrames(std::span<int16_t> out);

private:
    size_t ReadBytes(size_t frames);

    std::filesystem::path path_;
    std::ifstream file_;
    TWavFormat format_;
    int64_t framesLeft_ = 0;
    std::vector<unsigned char> bytes_;
};

class TWavWriter {
public:
    TWavWriter(const std::filesystem::path& path, int sampleRate, int channels);
    // Closes the file if Close was not called; an error is then lost.
    ~TWavWriter();
    TWavWriter(const TWavWriter&) = delete;
    TWavWriter& operator=(const TWavWriter&) = delete;

    // Whole frames, interleaved (a partial frame at the end is refused).
    void Write(std::span<const int16_t> interleaved);
    // Writes the sizes into the header and closes the file.
    void Close();

private:
    std::filesystem::path path_;
    std::ofstream file_;
    int channels_;
    uint64_t dataBytes_ = 0;
    std::vector<unsigned char> bytes_;
};
