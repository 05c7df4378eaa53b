// The yardstick for the monitor's receiving chain: the same packets, frames,
// decoding and log lines, done the short way a plain POSIX program can. The
// line is read in large blocks and both logs stay open for the whole run; each
// line still goes out in a write of its own, so it is in the file at once, as
// the monitor's lines are.
//   pty_reference_reader DEVICE RAW_LOG CSV_LOG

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
    explicit KeptOpenLog(const char* path)
        : fd_(open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644)) {
        if (fd_ < 0) {
            Fail(path);
        }
    }
    ~KeptOpenLog() { close(fd_); }
    KeptOpenLog(const KeptOpenLog&) = delete;
    KeptOpenLog& operator=(const KeptOpenLog&) = delete;

    void WriteLine(std::string_view text) {
        line_.assign(text);
        line_ += "\r\n";
        std::string_view rest = line_;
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
    }

private:
    [[noreturn]] static void Fail(const char* what) {
        std::fprintf(stderr, "pty_reference_reader: %s: %s\n", what, std::strerror(errno));
        std::exit(1);
    }

    int fd_;
    std::string line_;
};

} // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: pty_reference_reader DEVICE RAW_LOG CSV_LOG\n");
        return 2;
    }
    const int line = open(argv[1], O_RDONLY | O_NOCTTY | O_CLOEXEC);
    if (line < 0) {
        std::fprintf(stderr, "pty_reference_reader: %s: %s\n", argv[1], std::strerror(errno));
        return 1;
    }
    termios settings{};
    if (tcgetattr(line, &settings) == 0) {
        cfmakeraw(&settings);
        tcsetattr(line, TCSANOW, &settings);
    }
    KeptOpenLog rawLog(argv[2]);
    KeptOpenLog csvLog(argv[3]);
    csvLog.WriteLine(CsvHeaderLine());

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
                          // The frame's record goes out before the boundary packet's raw line.
                          if (frames.Add(packet, record)) {
                              csvLog.WriteLine(record);
                          }
                          rawLog.WriteLine(packet);
                      });
    }
    close(line);
    return 0;
}
