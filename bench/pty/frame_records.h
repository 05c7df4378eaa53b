#pragma once
// Collects packets into frames as the monitor does: the packet "M" ends the
// frame, whose text is decoded into one CSV record (Latin-1, no line end).

#include <string>
#include <string_view>

class FrameRecords {
public:
    // True when `packet` ends a frame; `record` then holds the frame's record.
    bool Add(std::string_view packet, std::string& record);

private:
    std::u16string frameText_;
};

// The CSV log's first line, without its line end.
std::string CsvHeaderLine();
