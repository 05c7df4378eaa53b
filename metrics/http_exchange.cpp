#include "metrics/http_exchange.h"

#include "metrics/metrics_text.h"

#include <algorithm>
#include <exception>

namespace {

bool IsTokenChar(char c) {
    if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
        return true;
    }
    return std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

bool IsToken(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), IsTokenChar);
}

bool SameLetters(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               const auto lower = [](char c) {
                   return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
               };
               return lower(x) == lower(y);
           });
}

std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
        text.remove_suffix(1);
    }
    return text;
}

// Whether a comma-separated header value holds `option`.
bool HasOption(std::string_view value, std::string_view option) {
    while (!value.empty()) {
        const size_t comma = value.find(',');
        if (SameLetters(Trimmed(value.substr(0, comma)), option)) {
            return true;
        }
        value = comma == std::string_view::npos ? std::string_view() : value.substr(comma + 1);
    }
    return false;
}

THttpParse Failed(int status) {
    THttpParse parse;
    parse.Kind = THttpParse::EKind::Error;
    parse.ErrorStatus = status;
    return parse;
}

std::string_view Reason(int status) {
    switch (status) {
    case 200:
        return "OK";
    case 400:
        return "Bad Request";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 413:
        return "Content Too Large";
    case 431:
        return "Request Header Fields Too Large";
    case 500:
        return "Internal Server Error";
    case 505:
        return "HTTP Version Not Supported";
    default:
        return "Error";
    }
}

THttpAnswer Answer(int status, std::string_view contentType, const std::string& body, bool withBody,
                   bool keepAlive, bool http10, std::string_view extraHeaders = {}) {
    THttpAnswer answer;
    answer.KeepAlive = keepAlive;
    std::string& out = answer.Bytes;
    out.reserve(160 + (withBody ? body.size() : 0));
    out += "HTTP/1.1 ";
    out += std::to_string(status);
    out += ' ';
    out += Reason(status);
    out += "\r\nContent-Type: ";
    out += contentType;
    out += "\r\nContent-Length: ";
    out += std::to_string(body.size());
    out += "\r\n";
    out += extraHeaders;
    if (!keepAlive) {
        out += "Connection: close\r\n";
    } else if (http10) {
        out += "Connection: keep-alive\r\n";
    }
    out += "\r\n";
    if (withBody) {
        out += body;
    }
    return answer;
}

constexpr std::string_view PlainText = "text/plain; charset=utf-8";

} // namespace

THttpParse ParseHttpRequestHead(std::string_view received, size_t maxHead) {
    // Empty lines before a request are allowed (some clients send one after a body).
    size_t start = 0;
    while (start < received.size() && (received[start] == '\r' || received[start] == '\n')) {
        ++start;
    }
    // The end of the head: an empty line, its line ends CRLF or a bare LF.
    size_t end = std::string_view::npos;
    size_t consumed = 0;
    for (size_t at = received.find('\n', start); at != std::string_view::npos;
         at = received.find('\n', at + 1)) {
        const size_t next = at + 1;
        if (next < received.size() && received[next] == '\n') {
            end = at;
            consumed = next + 1;
            break;
        }
        if (next + 1 < received.size() && received[next] == '\r' && received[next + 1] == '\n') {
            end = at;
            consumed = next + 2;
            break;
        }
    }
    if (end == std::string_view::npos) {
        return received.size() >= maxHead ? Failed(431) : THttpParse{};
    }
    if (consumed > maxHead) {
        return Failed(431);
    }

    std::string_view head = received.substr(start, end - start);
    const auto nextLine = [&head]() {
        const size_t lf = head.find('\n');
        std::string_view line = head.substr(0, lf);
        head = lf == std::string_view::npos ? std::string_view() : head.substr(lf + 1);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        return line;
    };

    THttpParse parse;
    parse.Kind = THttpParse::EKind::Request;
    parse.Consumed = consumed;

    // METHOD SP target SP HTTP/1.x, nothing more.
    const std::string_view requestLine = nextLine();
    const size_t firstSpace = requestLine.find(' ');
    const size_t secondSpace = requestLine.find(' ', firstSpace + 1);
    if (firstSpace == std::string_view::npos || secondSpace == std::string_view::npos ||
        requestLine.find(' ', secondSpace + 1) != std::string_view::npos) {
        return Failed(400);
    }
    const std::string_view method = requestLine.substr(0, firstSpace);
    std::string_view target = requestLine.substr(firstSpace + 1, secondSpace - firstSpace - 1);
    const std::string_view version = requestLine.substr(secondSpace + 1);
    if (!IsToken(method) || target.empty() || std::any_of(target.begin(), target.end(), [](char c) {
            return static_cast<unsigned char>(c) <= ' ' || c == 0x7f;
        })) {
        return Failed(400);
    }
    if (version.size() != 8 || version.substr(0, 5) != "HTTP/" || version[6] != '.' ||
        version[5] < '0' || version[5] > '9' || version[7] < '0' || version[7] > '9') {
        return Failed(400);
    }
    if (version[5] != '1') {
        return Failed(505);
    }
    const bool http10 = version[7] == '0';

    // The absolute form names this server; its path is what counts.
    if (target.front() != '/') {
        const size_t scheme = target.find("://");
        if (scheme == std::string_view::npos) {
            return Failed(400);
        }
        const size_t path = target.find('/', scheme + 3);
        target = path == std::string_view::npos ? std::string_view("/") : target.substr(path);
    }
    parse.Head.Method = std::string(method);
    parse.Head.Path = std::string(target.substr(0, target.find('?')));

    bool close = false;
    bool keepAlive = false;
    std::string_view contentLength;
    while (!head.empty()) {
        const std::string_view line = nextLine();
        // Folded lines are obsolete and a way to smuggle headers: refused.
        const size_t colon = line.find(':');
        if (colon == std::string_view::npos || !IsToken(line.substr(0, colon))) {
            return Failed(400);
        }
        const std::string_view name = line.substr(0, colon);
        const std::string_view value = Trimmed(line.substr(colon + 1));
        if (std::any_of(value.begin(), value.end(), [](char c) {
                return (static_cast<unsigned char>(c) < ' ' && c != '\t') || c == 0x7f;
            })) {
            return Failed(400);
        }
        if (SameLetters(name, "connection")) {
            close = close || HasOption(value, "close");
            keepAlive = keepAlive || HasOption(value, "keep-alive");
        } else if (SameLetters(name, "content-length")) {
            if (value.empty() || !std::all_of(value.begin(), value.end(),
                                              [](char c) { return c >= '0' && c <= '9'; })) {
                return Failed(400);
            }
            if (!contentLength.empty() && contentLength != value) {
                return Failed(400);
            }
            contentLength = value;
            if (value.find_first_not_of('0') != std::string_view::npos) {
                parse.Head.HasBody = true;
            }
        } else if (SameLetters(name, "transfer-encoding")) {
            parse.Head.HasBody = true;
        }
    }
    parse.Head.KeepAlive = !close && (!http10 || keepAlive);
    // A body is never read, so nothing after it could be told from it.
    if (parse.Head.HasBody) {
        parse.Head.KeepAlive = false;
    }
    parse.Head.Http10 = http10;
    return parse;
}

THttpAnswer AnswerHttpRequest(const THttpParse& parse, const std::string& metricsPath,
                              const std::function<std::string()>& render) {
    if (parse.Kind != THttpParse::EKind::Request) {
        const int status = parse.Kind == THttpParse::EKind::Error ? parse.ErrorStatus : 400;
        return Answer(status, PlainText, std::string(Reason(status)) + '\n', true, false, false);
    }
    const THttpRequestHead& head = parse.Head;
    const bool isHead = head.Method == "HEAD";
    if (head.Path != metricsPath) {
        return Answer(404, PlainText, "Not Found\n", !isHead, head.KeepAlive, head.Http10);
    }
    if (head.Method != "GET" && !isHead) {
        return Answer(405, PlainText, "Method Not Allowed\n", true, head.KeepAlive, head.Http10,
                      "Allow: GET, HEAD\r\n");
    }
    if (head.HasBody) {
        return Answer(413, PlainText, "Content Too Large\n", !isHead, false, head.Http10);
    }
    try {
        return Answer(200, MetricsContentType, render(), !isHead, head.KeepAlive, head.Http10);
    } catch (const std::exception& error) {
        return Answer(500, PlainText, std::string(error.what()) + '\n', !isHead, head.KeepAlive,
                      head.Http10);
    }
}
