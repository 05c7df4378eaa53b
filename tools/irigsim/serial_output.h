#pragma once
// Output to a serial device at 9600 baud, 8 data bits, no parity, one stop bit,
// raw, without flow control; and output to standard output.

#include "tools/irigsim/output_sink.h"

#include <memory>
#include <string>

class TSerialOutput : public TOutputSink {
public:
    // On failure returns null and sets `error`.
    static std::unique_ptr<TSerialOutput> Open(const std::string& path, std::string& error);
    ~TSerialOutput() override;

    TSerialOutput(const TSerialOutput&) = delete;
    TSerialOutput& operator=(const TSerialOutput&) = delete;

    EWriteResult Write(std::string_view bytes, std::optional<Deadline> deadline) override;
    void Finish() override; // waits until the line has sent everything

private:
    explicit TSerialOutput(int fd) : fd_(fd) {}
    int fd_ = -1;
};

class TStdoutOutput : public TOutputSink {
public:
    EWriteResult Write(std::string_view bytes, std::optional<Deadline> deadline) override;
};
