#pragma once
// A plain HTTP/1.0 GET on a blocking socket, for tests that talk to the
// metrics endpoint and to Prometheus; a connection of its own for tests of
// what a server does with the connection; and a port that nobody listens on.

#include <chrono>
#include <cstdint>
#include <string>

struct THttpReply {
    int Status = 0; // 0 when no answer came
    std::string ContentType;
    std::string Body;
};

// GET http://127.0.0.1:port/target; gives up after `timeoutMs` without an answer.
THttpReply HttpGet(uint16_t port, const std::string& target, int timeoutMs = 10000);

// One client connection to 127.0.0.1:port, requests sent as they are given.
class THttpConnection {
public:
    explicit THttpConnection(uint16_t port);
    ~THttpConnection();
    THttpConnection(const THttpConnection&) = delete;
    THttpConnection& operator=(const THttpConnection&) = delete;

    // Sends the request and reads one reply: as long as its Content-Length
    // says, or, without one, up to the server's end of the connection. Status
    // 0 when no whole reply came within `timeoutMs`.
    THttpReply Exchange(const std::string& request, int timeoutMs = 10000);
    // Whether the server ends the connection within `timeoutMs`, sending
    // nothing more.
    bool EndedByServer(int timeoutMs = 10000);

private:
    enum class ERead { Data, End, TimeUp };
    ERead ReadMore(std::chrono::steady_clock::time_point deadline);

    int fd_ = -1;
    bool connected_ = false;
    std::string received_;
};

// A TCP port on 127.0.0.1 that was free a moment ago.
uint16_t FreeTcpPort();

// A port on 127.0.0.1 that this holds, listening, while it lives.
class TPortHolder {
public:
    TPortHolder();
    ~TPortHolder();
    TPortHolder(const TPortHolder&) = delete;
    TPortHolder& operator=(const TPortHolder&) = delete;
    uint16_t Port() const { return port_; }

private:
    int fd_ = -1;
    uint16_t port_ = 0;
};

// The query string form of a text ("irigmon_up == 0" -> "irigmon_up%20%3D%3D%200").
std::string UrlEncoded(const std::string& text);
