#pragma once
// A pseudo-terminal pair standing in for a serial line: the program under test
// opens the slave side by its path, the test plays the device on the master
// side. Closing the master is what the slave sees when a USB adapter is
// unplugged.

#include <string>
#include <string_view>

class PtyPair {
public:
    PtyPair();
    ~PtyPair();

    PtyPair(const PtyPair&) = delete;
    PtyPair& operator=(const PtyPair&) = delete;

    // The device path the program under test opens, e.g. /dev/pts/3.
    const std::string& SlavePath() const { return slavePath_; }
    int MasterFd() const { return master_; }
    bool MasterOpen() const { return master_ >= 0; }

    // Sends bytes as the device would. Blocks while the line's buffer is full,
    // so keep single writes well below a few kilobytes when the reader runs on
    // the same thread.
    void Write(std::string_view bytes);

    // The device goes away: the slave side sees a hang-up.
    void CloseMaster();

private:
    [[noreturn]] void Fail(const char* what);

    int master_ = -1;
    int slave_ = -1;
    std::string slavePath_;
};
