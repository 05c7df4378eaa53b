#pragma once
// The little HTTP/1.1 the /metrics endpoint speaks, as plain C++: one request
// head read from the front of what a connection has sent, and the answer to
// it. Strict on purpose: GET and HEAD of one path, a head of bounded size and
// no body, so that a client can make the server hold neither memory nor work.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

struct THttpRequestHead {
    std::string Method;
    // The path of the target, without its query.
    std::string Path;
    // HTTP/1.0 keeps the connection only when asked to, HTTP/1.1 unless
    // asked not to; never after a body, which is not read.
    bool KeepAlive = true;
    bool Http10 = false;
    // A Content-Length above 0 or any Transfer-Encoding.
    bool HasBody = false;
};

struct THttpParse {
    enum class EKind { Incomplete, Request, Error };
    EKind Kind = EKind::Incomplete;
    // Request: the bytes of the head, to be dropped from the front.
    size_t Consumed = 0;
    THttpRequestHead Head;
    // Error: the status to answer with before the connection ends.
    int ErrorStatus = 0;
};

// The first request head in `received`. A head that has not ended within
// `maxHead` bytes is an error (431), as is one that is not well formed (400)
// or of another HTTP version (505).
THttpParse ParseHttpRequestHead(std::string_view received, size_t maxHead);

struct THttpAnswer {
    std::string Bytes;
    // Whether the connection stays for the next request.
    bool KeepAlive = false;
};

// The answer to a parsed request or a parse error: `render` makes the
// /metrics text (an exception it raises becomes 500 with its message).
// HEAD gets the headers GET would get and no body.
THttpAnswer AnswerHttpRequest(const THttpParse& parse, const std::string& metricsPath,
                              const std::function<std::string()>& render);
