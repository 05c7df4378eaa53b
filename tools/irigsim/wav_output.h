#pragma once
// A 16-bit PCM WAV file written as the samples come; the sizes go into its
// header when it is closed.

#include <cstdint>
#include <cstdio>
#include <memory>
#include <span>
#include <string>

class TWavOutput {
public:
    // On failure returns null and sets `error`.
    static std::unique_ptr<TWavOutput> Create(const std::string& path, int sampleRate, int channels,
                                              std::string& error);
    ~TWavOutput();
    TWavOutput(const TWavOutput&) = delete;
    TWavOutput& operator=(const TWavOutput&) = delete;

    // Whole frames, interleaved.
    bool Write(std::span<const int16_t> interleaved, std::string& error);
    // Writes the sizes into the header and closes the file.
    bool Close(std::string& error);

private:
    TWavOutput(std::FILE* file, std::string path, int sampleRate, int channels);
    bool WriteHeader();
    std::string Failed(const char* what) const;

    std::FILE* file_;
    std::string path_;
    int sampleRate_;
    int channels_;
    uint64_t dataBytes_ = 0;
};
