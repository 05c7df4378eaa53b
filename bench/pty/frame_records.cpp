#include "bench/pty/frame_records.h"

#include "common/text.h"
#include "decode/decoded_frame.h"
#include "decode/frame_output.h"

bool FrameRecords::Add(std::string_view packet, std::string& record) {
    if (packet != "M") {
        AppendFromLatin1(frameText_, packet);
        return false;
    }
    record.clear();
    AppendLatin1(record, FormatCsvRecord(DecodeFrame(frameText_)));
    frameText_.clear();
    return true;
}

std::string CsvHeaderLine() {
    return ToLatin1(CsvHeader);
}
