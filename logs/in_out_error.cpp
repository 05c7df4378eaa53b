#include "logs/in_out_error.h"

#include "common/text.h"

#include <cerrno>

EInOutError::EInOutError(int errorCode, const std::string& message)
    : std::runtime_error(message), errorCode_(errorCode) {}

EInOutError EInOutError::FromCode(int errorCode, std::u16string_view fileName) {
    switch (errorCode) {
    case 2:
        return EInOutError(2, "The specified file was not found");
    case 3:
        return EInOutError(3, "Invalid file name - " + ToUtf8(fileName));
    case 4:
        return EInOutError(4, "Too many open files");
    case 5:
        return EInOutError(5, "File access denied");
    default:
        return EInOutError(errorCode, "I/O error " + std::to_string(errorCode));
    }
}

EInOutError EInOutError::FromErrno(int err, std::u16string_view fileName) {
    // The codes are those a user of the program knows from its messages; an
    // errno without a counterpart keeps its own number.
    switch (err) {
    case ENOENT:
        return FromCode(2, fileName);
    case ENOTDIR:
    case ENAMETOOLONG:
        return FromCode(3, fileName);
    case EMFILE:
    case ENFILE:
        return FromCode(4, fileName);
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
        return FromCode(5, fileName);
    case ENOSPC:
    case EDQUOT:
        return FromCode(112, fileName); // disk full
    case EIO:
        // errno 5 would read "File access denied"; a device error it is.
        return FromCode(1117, fileName);
    default:
        return FromCode(err, fileName);
    }
}
