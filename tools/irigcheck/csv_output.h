#pragma once
// The decoded CSV log made again from raw logs, byte for byte as the live
// program writes it: the header line when the file is made, then one record
// per frame, each line ended by CR LF, in Latin-1.

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

class TCsvOutput {
public:
    explicit TCsvOutput(std::filesystem::path path) : path_(std::move(path)) {}

    // The first record makes the file (replacing one of that name) and
    // writes the header in front of it, as the live program makes its CSV log
    // with its first record. Raises std::runtime_error when the file cannot
    // be written.
    void Write(std::u16string_view record);
    // Writes what is buffered and closes the file; raises as Write does.
    void Finish();

    bool Made() const { return made_; }

private:
    void Fail(const char* what) const;

    std::filesystem::path path_;
    std::ofstream out_;
    std::string line_;
    bool made_ = false;
};
