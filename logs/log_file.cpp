#include "logs/log_file.h"

#include "common/text.h"

TLogFile::TLogFile(std::u16string name)
    : name_(std::move(name)), path_(ToUtf8(name_)),
      nameIsValid_(name_.size() <= MaxLogFileNameLength && name_.find(u'\0') == name_.npos) {}
