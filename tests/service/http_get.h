#pragma once
// A plain HTTP/1.0 GET on a blocking socket, for tests that talk to the
// metrics endpoint and to Prometheus; and a port that nobody listens on.

#include <cstdint>
#include <string>

struct THttpReply {
    int Status = 0; // 0 when no answer came
    std::string ContentType;
    std::string Body;
};

// GET http://127.0.0.1:port/target; gives up after `timeoutMs` without an answer.
THttpReply HttpGet(uint16_t port, const std::string& target, int timeoutMs = 10000);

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
