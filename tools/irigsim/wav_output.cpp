#include "tools/irigsim/wav_output.h"

#include <cerrno>
#include <cstring>
#include <utility>
#include <vector>

namespace {

constexpr uint32_t kHeaderBytes = 44;
constexpr uint16_t kPcm = 1;
constexpr uint16_t kBitsPerSample = 16;
// The RIFF sizes are 32-bit.
constexpr uint64_t kMaxDataBytes = 0xFFFFFFFFu - kHeaderBytes;

void Put16(std::vector<unsigned char>& bytes, uint16_t value) {
    bytes.push_back(static_cast<unsigned char>(value & 0xFF));
    bytes.push_back(static_cast<unsigned char>(value >> 8));
}

void Put32(std::vector<unsigned char>& bytes, uint32_t value) {
    Put16(bytes, static_cast<uint16_t>(value & 0xFFFF));
    Put16(bytes, static_cast<uint16_t>(value >> 16));
}

void PutTag(std::vector<unsigned char>& bytes, const char* tag) {
    bytes.insert(bytes.end(), tag, tag + 4);
}

} // namespace

std::unique_ptr<TWavOutput> TWavOutput::Create(const std::string& path, int sampleRate,
                                               int channels, std::string& error) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        error = "cannot create " + path + ": " + std::strerror(errno);
        return nullptr;
    }
    std::unique_ptr<TWavOutput> output(new TWavOutput(file, path, sampleRate, channels));
    if (!output->WriteHeader()) {
        error = output->Failed("write");
        return nullptr;
    }
    return output;
}

TWavOutput::TWavOutput(std::FILE* file, std::string path, int sampleRate, int channels)
    : file_(file), path_(std::move(path)), sampleRate_(sampleRate), channels_(channels) {}

TWavOutput::~TWavOutput() {
    if (file_) {
        std::fclose(file_);
    }
}

std::string TWavOutput::Failed(const char* what) const {
    return std::string("cannot ") + what + " " + path_ + ": " + std::strerror(errno);
}

bool TWavOutput::WriteHeader() {
    const auto blockAlign = static_cast<uint16_t>(channels_ * kBitsPerSample / 8);
    const auto data = static_cast<uint32_t>(dataBytes_);
    std::vector<unsigned char> header;
    PutTag(header, "RIFF");
    Put32(header, kHeaderBytes - 8 + data);
    PutTag(header, "WAVE");
    PutTag(header, "fmt ");
    Put32(header, 16);
    Put16(header, kPcm);
    Put16(header, static_cast<uint16_t>(channels_));
    Put32(header, static_cast<uint32_t>(sampleRate_));
    Put32(header, static_cast<uint32_t>(sampleRate_) * blockAlign);
    Put16(header, blockAlign);
    Put16(header, kBitsPerSample);
    PutTag(header, "data");
    Put32(header, data);
    return std::fseek(file_, 0, SEEK_SET) == 0 &&
           std::fwrite(header.data(), 1, header.size(), file_) == header.size();
}

bool TWavOutput::Write(std::span<const int16_t> interleaved, std::string& error) {
    const uint64_t bytes = interleaved.size() * 2;
    if (dataBytes_ + bytes > kMaxDataBytes) {
        errno = EFBIG;
        error = Failed("write");
        return false;
    }
    std::vector<unsigned char> little;
    little.reserve(bytes);
    for (const int16_t sample : interleaved) {
        Put16(little, static_cast<uint16_t>(sample));
    }
    if (std::fwrite(little.data(), 1, little.size(), file_) != little.size()) {
        error = Failed("write");
        return false;
    }
    dataBytes_ += bytes;
    return true;
}

bool TWavOutput::Close(std::string& error) {
    const bool written = WriteHeader() && std::fflush(file_) == 0;
    if (!written) {
        error = Failed("write");
    }
    const bool closed = std::fclose(file_) == 0;
    file_ = nullptr;
    if (written && !closed) {
        error = Failed("close");
    }
    return written && closed;
}
