#include "service/event_output.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

bool IsJournalStream(int fd, const char* journalStream) {
    if (!journalStream) {
        return false;
    }
    unsigned long long device = 0;
    unsigned long long inode = 0;
    if (std::sscanf(journalStream, "%llu:%llu", &device, &inode) != 2) {
        return false;
    }
    struct stat info {};
    return ::fstat(fd, &info) == 0 && info.st_dev == device && info.st_ino == inode;
}

TEventOutput::TEventOutput(int fd)
    : fd_(fd), journal_(IsJournalStream(fd, std::getenv("JOURNAL_STREAM"))) {}

void TEventOutput::Message(EEventLevel level, std::string_view text) const {
    Write(level, text, false);
}

void TEventOutput::Event(EEventLevel level, std::string_view text) const {
    Write(level, text, true);
}

void TEventOutput::Write(EEventLevel level, std::string_view text, bool withTime) const {
    std::string line;
    if (journal_) {
        // Appended in order: GCC 12 at -O3 warns falsely on "<" + temporary.
        line = "<";
        line += std::to_string(static_cast<int>(level));
        line += ">";
    } else {
        if (withTime) {
            const std::time_t now = std::time(nullptr);
            std::tm local{};
            localtime_r(&now, &local);
            char stamp[32];
            line.append(stamp, std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S ", &local));
        }
        line += "irigmond: ";
    }
    line += text;
    line += '\n';
    std::string_view rest = line;
    while (!rest.empty()) {
        const ssize_t n = ::write(fd_, rest.data(), rest.size());
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            // Standard error is gone (EPIPE, SIGPIPE being ignored) or stuck:
            // the line is dropped and the monitor goes on.
            return;
        }
        rest.remove_prefix(static_cast<size_t>(n));
    }
}
