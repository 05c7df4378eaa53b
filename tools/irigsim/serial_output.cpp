#include "tools/irigsim/serial_output.h"

#include "tools/irigsim/fd_writer.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

std::unique_ptr<TSerialOutput> TSerialOutput::Open(const std::string& path, std::string& error) {
    const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        error = "cannot open " + path + ": " + std::strerror(errno);
        return nullptr;
    }
    std::unique_ptr<TSerialOutput> port(new TSerialOutput(fd));
    termios settings{};
    if (tcgetattr(fd, &settings) != 0) {
        error = path + " is not a serial device: " + std::strerror(errno);
        return nullptr;
    }
    cfmakeraw(&settings);
    settings.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | CSTOPB | CRTSCTS);
    settings.c_cflag |= CS8 | CLOCAL | CREAD;
    settings.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
    if (cfsetispeed(&settings, B9600) != 0 || cfsetospeed(&settings, B9600) != 0 ||
        tcsetattr(fd, TCSANOW, &settings) != 0) {
        error = "cannot set " + path + " to 9600 8N1: " + std::strerror(errno);
        return nullptr;
    }
    return port;
}

TSerialOutput::~TSerialOutput() {
    close(fd_);
}

EWriteResult TSerialOutput::Write(std::string_view bytes, std::optional<Deadline> deadline) {
    return WriteAll(fd_, bytes, deadline);
}

void TSerialOutput::Finish() {
    tcdrain(fd_);
}

EWriteResult TStdoutOutput::Write(std::string_view bytes, std::optional<Deadline> deadline) {
    return WriteAll(STDOUT_FILENO, bytes, deadline);
}
