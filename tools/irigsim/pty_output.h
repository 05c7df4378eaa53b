#pragma once
// A pseudo-terminal in raw mode whose slave side plays the device's serial port
// for a reader such as irigmon. The simulator keeps both sides open for the whole
// run: the master to write, the slave to see how much the reader has not taken
// yet. A symbolic link to the slave can be kept while running.

#include "tools/irigsim/output_sink.h"

#include <memory>
#include <string>

class TPtyOutput : public TOutputSink {
public:
    // Empty `linkPath`: no link. On failure returns null and sets `error`.
    static std::unique_ptr<TPtyOutput> Create(const std::string& linkPath, std::string& error);
    ~TPtyOutput() override; // removes the link (if it still points here), closes both sides

    TPtyOutput(const TPtyOutput&) = delete;
    TPtyOutput& operator=(const TPtyOutput&) = delete;

    const std::string& SlavePath() const { return slavePath_; }

    EWriteResult Write(std::string_view bytes, std::optional<Deadline> deadline) override;
    void DropUnread(size_t stillFresh) override;
    void Finish() override;

private:
    TPtyOutput(int master, std::string slavePath);
    bool MakeLink(const std::string& linkPath, std::string& error);
    int UnreadBytes() const;

    int master_ = -1;
    int slave_ = -1;
    std::string slavePath_;
    std::string linkPath_;
};
