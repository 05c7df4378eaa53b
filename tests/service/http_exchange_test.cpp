// The endpoint's HTTP as plain C++: where a request head ends, what it asks
// of the connection, and which heads are refused.

#include "metrics/http_exchange.h"

#include <gtest/gtest.h>

namespace {

using EKind = THttpParse::EKind;

TEST(HttpExchange, HeadEndsAndWhatItAsksOfTheConnection) {
    const struct {
        std::string Received;
        EKind Kind;
        size_t Consumed;
        bool KeepAlive;
        bool HasBody;
        std::string Path;
    } cases[] = {
        {"GET /metrics HTTP/1.1\r\nHost: a\r\n", EKind::Incomplete, 0, true, false, ""},
        {"GET /metrics HTTP/1.1\r\nHost: a\r\n\r\n", EKind::Request, 34, true, false, "/metrics"},
        {"GET /metrics HTTP/1.1\nHost: a\n\n", EKind::Request, 31, true, false, "/metrics"},
        {"\r\nGET /m?x=1 HTTP/1.1\r\n\r\n", EKind::Request, 25, true, false, "/m"},
        {"GET / HTTP/1.1\r\n\r\nGET /next HTTP/1.1\r\n\r\n", EKind::Request, 18, true, false, "/"},
        {"GET http://h:9700 HTTP/1.1\r\n\r\n", EKind::Request, 30, true, false, "/"},
        {"GET / HTTP/1.0\r\n\r\n", EKind::Request, 18, false, false, "/"},
        {"GET / HTTP/1.0\r\nConnection: Keep-Alive\r\n\r\n", EKind::Request, 42, true, false, "/"},
        {"GET / HTTP/1.1\r\nConnection: TE, close\r\n\r\n", EKind::Request, 41, false, false, "/"},
        {"GET / HTTP/1.1\r\nContent-Length: 000\r\n\r\n", EKind::Request, 39, true, false, "/"},
        {"GET / HTTP/1.1\r\nContent-Length: 1\r\n\r\n", EKind::Request, 37, false, true, "/"},
        {"GET / HTTP/1.1\r\ntransfer-encoding: gzip\r\n\r\n", EKind::Request, 43, false, true, "/"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Received);
        const THttpParse parse = ParseHttpRequestHead(c.Received, 8192);
        ASSERT_EQ(parse.Kind, c.Kind);
        EXPECT_EQ(parse.Consumed, c.Consumed);
        if (c.Kind == EKind::Request) {
            EXPECT_EQ(parse.Head.KeepAlive, c.KeepAlive);
            EXPECT_EQ(parse.Head.HasBody, c.HasBody);
            EXPECT_EQ(parse.Head.Path, c.Path);
        }
    }
}

TEST(HttpExchange, HeadsRefused) {
    const struct {
        std::string Received;
        int Status;
    } cases[] = {
        {"GET /metrics\r\n\r\n", 400},
        {"GET /metrics HTTP/1.1 more\r\n\r\n", 400},
        {"G(T / HTTP/1.1\r\n\r\n", 400},
        {"GET metrics HTTP/1.1\r\n\r\n", 400},
        {"GET / HTTP/1\r\n\r\n", 400},
        {"GET / http/1.1\r\n\r\n", 400},
        {"GET / HTTP/0.9\r\n\r\n", 505},
        {"GET / HTTP/1.1\r\nNo colon\r\n\r\n", 400},
        {"GET / HTTP/1.1\r\nName : value\r\n\r\n", 400},
        {"GET / HTTP/1.1\r\nX: a\x01\r\n\r\n", 400},
        {"GET / HTTP/1.1\r\nContent-Length: -1\r\n\r\n", 400},
        {"GET / HTTP/1.1\r\nContent-Length: 1, 1\r\n\r\n", 400},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Received);
        const THttpParse parse = ParseHttpRequestHead(c.Received, 8192);
        EXPECT_EQ(parse.Kind, EKind::Error);
        EXPECT_EQ(parse.ErrorStatus, c.Status);
    }
}

// The limit counts the whole head with its empty line.
TEST(HttpExchange, HeadSizeLimit) {
    const std::string head = "GET / HTTP/1.1\r\nX: " + std::string(100, 'x') + "\r\n\r\n";
    EXPECT_EQ(ParseHttpRequestHead(head, head.size()).Kind, EKind::Request);
    EXPECT_EQ(ParseHttpRequestHead(head, head.size() - 1).ErrorStatus, 431);
    const std::string unfinished = head.substr(0, head.size() - 2);
    EXPECT_EQ(ParseHttpRequestHead(unfinished, unfinished.size() + 1).Kind, EKind::Incomplete);
    EXPECT_EQ(ParseHttpRequestHead(unfinished, unfinished.size()).ErrorStatus, 431);
}

TEST(HttpExchange, RenderErrorAndHeadOfAnError) {
    const THttpAnswer failed =
        AnswerHttpRequest(ParseHttpRequestHead("GET /metrics HTTP/1.1\r\n\r\n", 8192), "/metrics",
                          []() -> std::string { throw std::runtime_error("no settings"); });
    EXPECT_EQ(failed.Bytes, "HTTP/1.1 500 Internal Server Error\r\n"
                            "Content-Type: text/plain; charset=utf-8\r\n"
                            "Content-Length: 12\r\n\r\nno settings\n");
    EXPECT_TRUE(failed.KeepAlive);
    const THttpAnswer head =
        AnswerHttpRequest(ParseHttpRequestHead("HEAD /x HTTP/1.0\r\n\r\n", 8192), "/metrics",
                          [] { return std::string("a 1\n"); });
    EXPECT_EQ(head.Bytes, "HTTP/1.1 404 Not Found\r\n"
                          "Content-Type: text/plain; charset=utf-8\r\n"
                          "Content-Length: 10\r\nConnection: close\r\n\r\n");
    EXPECT_FALSE(head.KeepAlive);
}

} // namespace
