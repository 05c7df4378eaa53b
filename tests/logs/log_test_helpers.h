#pragma once
// What the log tests share: names of real files as the program's texts, the
// error a call raised, and the lines of the two logs.

#include "common/text.h"
#include "logs/append_log_line.h"

#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

inline std::u16string NameOf(const std::filesystem::path& path) {
    return FromUtf8(path.string());
}

// Runs the call and returns the error it raised (code 0 when none).
inline std::pair<int, std::string> ErrorOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const EInOutError& e) {
        return {e.ErrorCode(), e.what()};
    }
    return {0, ""};
}

inline const std::u16string CsvHeaderLine =
    u"Year,Day,Time,LSP,LS,DSP,DST,TZS,TZOffset,TZ30M,TFOM,Parity,CTQ,SBS";

// Lines as the batch writers take them: a single line is a batch of one.
using TLines = std::vector<std::u16string>;

// The decoded log's record of the worked example frame.
inline const std::u16string CsvRecordLine = u"18,028,12:34:56,0,0,0,1,1,5,0,0,1,0,45296";
