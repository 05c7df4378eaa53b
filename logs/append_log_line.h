#pragma once
// The one way log lines are written: open, (header,) line, close, per call.

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

// An I/O failure, carrying a Windows-style system error code:
//   2 "The specified file was not found", 3 "Invalid file name - <name>",
//   4 "Too many open files", 5 "File access denied", other "I/O error <code>".
class EInOutError : public std::runtime_error {
public:
    EInOutError(int errorCode, const std::string& message);
    int ErrorCode() const { return errorCode_; }

    // The error for a code, with the message the user sees.
    static EInOutError FromCode(int errorCode, std::u16string_view fileName);
    // The error for an errno value met while working on fileName.
    static EInOutError FromErrno(int err, std::u16string_view fileName);

private:
    int errorCode_;
};

// Longest file name, in characters, that a log may have.
inline constexpr size_t MaxLogFileNameLength = 259;

// Appends Line and CR LF to FileName, written in Latin-1. When the call creates
// the file and a Header is given, the header line comes first. Raises
// EInOutError when any step fails.
void AppendLogLine(std::u16string_view FileName, std::optional<std::u16string_view> Header,
                   std::u16string_view Line);
