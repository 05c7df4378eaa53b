#pragma once
// A log file as the writer needs it: the name the program shows, and the path
// the file system gets, converted once when the name is made instead of for
// every line.

#include <cstddef>
#include <string>

// Longest file name, in characters, that a log may have.
inline constexpr size_t MaxLogFileNameLength = 259;

class TLogFile {
public:
    TLogFile() = default;
    explicit TLogFile(std::u16string name);

    const std::u16string& Name() const { return name_; }
    // UTF-8, as the file system takes it.
    const std::string& Path() const { return path_; }
    // False for a name no log may have: longer than MaxLogFileNameLength, or
    // holding a NUL, which would cut the path short and send lines elsewhere.
    bool NameIsValid() const { return nameIsValid_; }

    friend bool operator==(const TLogFile& a, const TLogFile& b) { return a.name_ == b.name_; }

private:
    std::u16string name_;
    std::string path_;
    bool nameIsValid_ = true;
};
