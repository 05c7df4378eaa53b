#include "http_get.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <netinet/in.h>
#include <optional>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace {

class TSocket {
public:
    TSocket() : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
        if (fd_ < 0) {
            throw std::runtime_error("socket failed");
        }
    }
    ~TSocket() { ::close(fd_); }
    TSocket(const TSocket&) = delete;
    TSocket& operator=(const TSocket&) = delete;
    int Fd() const { return fd_; }

private:
    int fd_;
};

// The value of a header line, its name matched without regard to case.
std::string HeaderValue(const std::string& head, const std::string& lowerName) {
    for (size_t at = head.find("\r\n"); at != std::string::npos; at = head.find("\r\n", at + 2)) {
        const size_t end = head.find("\r\n", at + 2);
        const std::string line = head.substr(at + 2, end == std::string::npos ? end : end - at - 2);
        const size_t colon = line.find(':');
        if (colon == std::string::npos) {
            continue;
        }
        std::string name = line.substr(0, colon);
        for (char& c : name) {
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
        if (name == lowerName) {
            const size_t value = line.find_first_not_of(' ', colon + 1);
            return value == std::string::npos ? std::string() : line.substr(value);
        }
    }
    return {};
}

sockaddr_in Loopback(uint16_t port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

} // namespace

THttpReply HttpGet(uint16_t port, const std::string& target, int timeoutMs) {
    // HTTP/1.0, so that a server that does not know the length ahead
    // (Prometheus's API) ends the connection rather than sending chunks.
    THttpConnection connection(port);
    return connection.Exchange(
        "GET " + target + " HTTP/1.0\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n", timeoutMs);
}

THttpConnection::THttpConnection(uint16_t port)
    : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    if (fd_ < 0) {
        throw std::runtime_error("socket failed");
    }
    const sockaddr_in address = Loopback(port);
    connected_ = ::connect(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
}

THttpConnection::~THttpConnection() {
    ::close(fd_);
}

THttpConnection::ERead THttpConnection::ReadMore(std::chrono::steady_clock::time_point deadline) {
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            return ERead::TimeUp;
        }
        pollfd p{fd_, POLLIN, 0};
        const int ready = ::poll(&p, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ready <= 0) {
            return ERead::TimeUp;
        }
        char buffer[65536];
        const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        // A reset ends the connection as much as a close does.
        if (n <= 0) {
            return ERead::End;
        }
        received_.append(buffer, static_cast<size_t>(n));
        return ERead::Data;
    }
}

THttpReply THttpConnection::Exchange(const std::string& request, int timeoutMs) {
    THttpReply reply;
    if (!connected_ || ::send(fd_, request.data(), request.size(), MSG_NOSIGNAL) !=
                           static_cast<ssize_t>(request.size())) {
        return reply;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // The reply ends where its Content-Length says, or when the server ends
    // the connection.
    std::optional<size_t> complete;
    for (;;) {
        const size_t headEnd = received_.find("\r\n\r\n");
        if (!complete && headEnd != std::string::npos) {
            const std::string length = HeaderValue(received_.substr(0, headEnd), "content-length");
            if (!length.empty()) {
                complete = headEnd + 4 + std::stoul(length);
            }
        }
        if (complete && received_.size() >= *complete) {
            break;
        }
        const ERead read = ReadMore(deadline);
        if (read == ERead::TimeUp) {
            return reply;
        }
        if (read == ERead::End) {
            break;
        }
    }
    const size_t headEnd = received_.find("\r\n\r\n");
    if (received_.compare(0, 5, "HTTP/") != 0 || headEnd == std::string::npos) {
        return reply;
    }
    const size_t end = std::min(complete.value_or(received_.size()), received_.size());
    reply.Status = std::stoi(received_.substr(received_.find(' ') + 1, 3));
    reply.ContentType = HeaderValue(received_.substr(0, headEnd), "content-type");
    reply.Body = received_.substr(headEnd + 4, end - headEnd - 4);
    received_.erase(0, end);
    return reply;
}

bool THttpConnection::EndedByServer(int timeoutMs) {
    if (!connected_) {
        return false;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    return received_.empty() && ReadMore(deadline) == ERead::End;
}

uint16_t FreeTcpPort() {
    TSocket socket;
    sockaddr_in address = Loopback(0);
    socklen_t size = sizeof address;
    if (::bind(socket.Fd(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::getsockname(socket.Fd(), reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        throw std::runtime_error("no free port");
    }
    return ntohs(address.sin_port);
}

std::string UrlEncoded(const std::string& text) {
    static const char* const hex = "0123456789ABCDEF";
    std::string encoded;
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (std::isalnum(u) || c == '-' || c == '_' || c == '.' || c == '~') {
            encoded += c;
        } else {
            encoded += '%';
            encoded += hex[u >> 4];
            encoded += hex[u & 15];
        }
    }
    return encoded;
}

TPortHolder::TPortHolder() : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    sockaddr_in address = Loopback(0);
    socklen_t size = sizeof address;
    if (fd_ < 0 || ::bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(fd_, 1) != 0 ||
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        throw std::runtime_error("cannot hold a port");
    }
    port_ = ntohs(address.sin_port);
}

TPortHolder::~TPortHolder() {
    ::close(fd_);
}
