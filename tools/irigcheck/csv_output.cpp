#include "tools/irigcheck/csv_output.h"

#include "common/text.h"
#include "decode/frame_output.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>

void TCsvOutput::Fail(const char* what) const {
    const std::string reason = errno != 0 ? std::strerror(errno) : "write error";
    throw std::runtime_error(std::string("cannot ") + what + " '" + path_.string() +
                             "': " + reason);
}

void TCsvOutput::Write(std::u16string_view record) {
    if (!made_) {
        errno = 0;
        out_.open(path_, std::ios::binary | std::ios::trunc);
        if (!out_) {
            Fail("make");
        }
        made_ = true;
        line_.clear();
        AppendLatin1(line_, CsvHeader);
        line_ += "\r\n";
        out_ << line_;
    }
    line_.clear();
    AppendLatin1(line_, record);
    line_ += "\r\n";
    errno = 0;
    if (!(out_ << line_)) {
        Fail("write");
    }
}

void TCsvOutput::Finish() {
    if (!made_ || !out_.is_open()) {
        return;
    }
    errno = 0;
    out_.close();
    if (!out_) {
        Fail("write");
    }
}
