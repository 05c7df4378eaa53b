#pragma once
// The error every log write raises.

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
