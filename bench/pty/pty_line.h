#pragma once
// A pseudo-terminal standing in for the serial line: the reader under test
// opens the slave by its path, the bench writes the device's bytes into the
// master. Both ends are raw, so CR and LF pass untouched. The bench holds the
// slave open as well (without reading it), so the line keeps its settings and
// the master never sees a hang-up while a reader opens or closes it.

#include <atomic>
#include <string>
#include <string_view>

class PtyLine {
public:
    PtyLine(); // throws std::system_error
    ~PtyLine();
    PtyLine(const PtyLine&) = delete;
    PtyLine& operator=(const PtyLine&) = delete;

    const std::string& SlavePath() const { return slavePath_; }

    // Writes all of `bytes` as fast as the reader takes them. False when `stop`
    // was set before everything was taken; throws std::system_error on failure.
    bool Send(std::string_view bytes, const std::atomic<bool>& stop);

private:
    int master_ = -1;
    int slave_ = -1;
    std::string slavePath_;
};
