// The yardstick for the monitor's receiving chain: the same packets, frames,
// decoding and log lines, done the short way a plain POSIX program can. The
// line is read in large blocks and both logs stay open for the whole run.
// Either every line goes out in a write of its own, or the lines of one read
// go out in one write per log before the next read; either way a line is in
// its file as soon as the read that brought it is dealt with.
//   pty_reference_reader [--per-read] DEVICE RAW_LOG CSV_LOG

#include "bench/pty/frame_records.h"
#include "bench/pty/packet_splitter.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <string_view>
#include <termios.h>
#include <unistd.h>

namespace {

class KeptOpenLog {
public:
    KeptOpenLog(const char* path, bool perLine)
        : fd_(open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644)), perLine_(perLine) {
        if (fd_ < 0) {
            Fail(path);
        }
    }
    ~KeptOpenLog() { close(fd_); }
    KeptOpenLog(const KeptOpenLog&) = delete;
    KeptOpenLog& operator=(const KeptOpenLog&) = delete;

    void AddLine(std::string_view text) {
        pending_ += text;
        pending_ += "\r\n";
        if (perLine_) {
            Flush();
        }
    }

    void Flush() {
        std::string_view rest = pending_;
        while (!rest.empty()) {
            const ssize_t n = write(fd_, rest.data(), rest.size());
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n < 0) {
                Fail("write");
            }
            rest.remove_prefix(static_cast<size_t>(n));
        }
        pending_.clear();
    }

private:
    [[noreturn]] static void Fail(const char* what) {
        std::fprintf(stderr, "pty_reference_reader: %s: %s\n", what, std::strerror(errno));
        std::exit(1);
    }

    int fd_;
    bool perLine_;
    std::string pending_;
};

} // namespace

int main(int argc, char** argv) {
    const bool perRead = argc == 5 && std::string_view(argv[1]) == "--per-read";
    if (argc != 4 && !perRead) {
        std::fprintf(stderr, "usage: pty_reference_reader [--per-read] DEVICE RAW_LOG CSV_LOG\n");
        return 2;
    }
    char** const paths = argv + (perRead ? 2 : 1);
    const int line = open(paths[0], O_RDONLY | O_NOCTTY | O_CLOEXEC);
    if (line < 0) {
        std::fprintf(stderr, "pty_reference_reader: %s: %s\n", paths[0], std::strerror(errno));
        return 1;
    }
    termios settings{};
    if (tcgetattr(line, &settings) == 0) {
        cfmakeraw(&settings);
        tcsetattr(line, TCSANOW, &settings);
    }
    KeptOpenLog rawLog(paths[1], !perRead);
    KeptOpenLog csvLog(paths[2], !perRead);
    csvLog.AddLine(CsvHeaderLine());
    csvLog.Flush();

    PacketSplitter splitter;
    FrameRecords frames;
    std::string record;
    char block[65536];
    for (;;) {
        const ssize_t n = read(line, block, sizeof block);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break; // the line hung up
        }
        splitter.Feed(std::string_view(block, static_cast<size_t>(n)),
                      [&](std::string_view packet) {
                          if (frames.Add(packet, record)) {
                              csvLog.AddLine(record);
                          }
                          rawLog.AddLine(packet);
                      });
        // Records first: a frame's record is in its log before the boundary's raw line.
        csvLog.Flush();
        rawLog.Flush();
    }
    close(line);
    return 0;
}
