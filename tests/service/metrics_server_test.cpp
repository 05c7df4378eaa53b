// The /metrics endpoint over real HTTP on the loopback address.

#include "http_get.h"
#include "metrics/metrics_server.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTcpServer>
#include <arpa/inet.h>
#include <cerrno>
#include <dirent.h>
#include <fstream>
#include <functional>
#include <future>
#include <gtest/gtest.h>
#include <memory>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

using namespace std::chrono_literals;

// The client runs on its own thread while the event loop serves it here.
template <typename Client> auto Served(Client client) {
    auto result = std::async(std::launch::async, std::move(client));
    while (result.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return result.get();
}

THttpReply Get(uint16_t port, const std::string& target) {
    return Served([=] { return HttpGet(port, target); });
}

// A raw client: sends `request` (and then `more`, as far as the server takes
// it) on one connection and reads until the server ends it, `enough` holds
// for what came, or the time is up.
struct TConversation {
    std::string Received;
    bool Ended = false;
    size_t MoreSent = 0;
};

TConversation Converse(uint16_t port, const std::string& request,
                       const std::function<bool(const std::string&)>& enough = {},
                       size_t more = 0) {
    TConversation c;
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd < 0 || ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::send(fd, request.data(), request.size(), MSG_NOSIGNAL) !=
            static_cast<ssize_t>(request.size())) {
        ::close(fd);
        return c;
    }
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (std::chrono::steady_clock::now() < deadline && !(enough && enough(c.Received))) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 100) <= 0) {
            continue;
        }
        char buffer[65536];
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) {
            c.Ended = true;
            break;
        }
        c.Received.append(buffer, static_cast<size_t>(n));
    }
    // A body behind the head, until the server will not take any more.
    const std::string zeros(1 << 16, '0');
    while (c.MoreSent < more && std::chrono::steady_clock::now() < deadline) {
        const ssize_t n =
            ::send(fd, zeros.data(), std::min(zeros.size(), more - c.MoreSent), MSG_NOSIGNAL);
        if (n <= 0) {
            break;
        }
        c.MoreSent += static_cast<size_t>(n);
    }
    ::close(fd);
    return c;
}

bool Whole(const std::string& received) {
    const size_t head = received.find("\r\n\r\n");
    const size_t length = received.find("Content-Length: ");
    return head != std::string::npos && length < head &&
           received.size() >= head + 4 + std::stoul(received.substr(length + 16));
}

long ResidentKiB() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmRSS:", 0) == 0) {
            return std::stol(line.substr(6));
        }
    }
    return -1;
}

int OpenDescriptors() {
    int count = 0;
    if (DIR* dir = ::opendir("/proc/self/fd")) {
        while (const dirent* entry = ::readdir(dir)) {
            count += entry->d_name[0] != '.';
        }
        ::closedir(dir);
    }
    return count - 1;
}

TEST(MetricsServer, ServesTheRenderedTextAtEachRequest) {
    int renders = 0;
    TMetricsServer server([&renders] {
        ++renders;
        return "irigmon_up{port=\"x\"} " + std::to_string(renders) + "\n";
    });
    EXPECT_EQ(server.Port(), 0);
    ASSERT_EQ(server.Listen({"127.0.0.1", FreeTcpPort()}), std::nullopt);
    ASSERT_NE(server.Port(), 0);

    THttpReply reply = Get(server.Port(), "/metrics");
    EXPECT_EQ(reply.Status, 200);
    EXPECT_EQ(reply.ContentType, "text/plain; version=0.0.4; charset=utf-8");
    EXPECT_EQ(reply.Body, "irigmon_up{port=\"x\"} 1\n");
    EXPECT_EQ(Get(server.Port(), "/metrics").Body, "irigmon_up{port=\"x\"} 2\n");

    EXPECT_EQ(Get(server.Port(), "/").Status, 404);
    EXPECT_EQ(Get(server.Port(), "/metrics/more").Status, 404);
    EXPECT_EQ(renders, 2);
}

// Prometheus keeps its connection for the next scrape. A client that asks for
// the end of the connection (as HTTP/1.0 clients and simple probes do, which
// read the answer up to that end) gets it once the answer is out.
TEST(MetricsServer, ConnectionEndsAfterTheAnswerOnlyWhenTheClientAsks) {
    struct TCase {
        std::string RequestLine;
        std::string Connection; // the header's value; none when empty
        int Status;
        bool Ends;
    };
    const TCase cases[] = {
        {"GET /metrics HTTP/1.1", "", 200, false},
        {"GET /metrics HTTP/1.1", "keep-alive", 200, false},
        {"GET /metrics HTTP/1.0", "keep-alive", 200, false},
        {"GET /metrics HTTP/1.1", "close", 200, true},
        {"GET /metrics HTTP/1.0", "close", 200, true},
        {"GET /metrics HTTP/1.1", "TE, Close", 200, true},
        {"GET /other HTTP/1.1", "", 404, false},
        {"GET /other HTTP/1.1", "close", 404, true},
    };
    TMetricsServer server([] { return std::string("a 1\n"); });
    ASSERT_EQ(server.Listen({"127.0.0.1", FreeTcpPort()}), std::nullopt);
    const uint16_t port = server.Port();
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.RequestLine + ", Connection: " + c.Connection);
        struct TSeen {
            THttpReply Reply;
            bool Ended = false;
            THttpReply Next; // on the same connection, when it stays
        };
        const TSeen seen = Served([&c, port] {
            TSeen s;
            THttpConnection connection(port);
            s.Reply = connection.Exchange(
                c.RequestLine + "\r\nHost: 127.0.0.1\r\n" +
                (c.Connection.empty() ? "" : "Connection: " + c.Connection + "\r\n") + "\r\n");
            if (c.Ends) {
                s.Ended = connection.EndedByServer();
            } else {
                s.Next = connection.Exchange("GET /metrics HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
            }
            return s;
        });
        EXPECT_EQ(seen.Reply.Status, c.Status);
        if (c.Ends) {
            EXPECT_TRUE(seen.Ended) << "the connection is still open after the answer";
        } else {
            EXPECT_EQ(seen.Next.Status, 200) << "the connection is not there for the next request";
            EXPECT_EQ(seen.Next.Body, "a 1\n");
        }
    }
}

// Only GET and HEAD of /metrics; the query and the absolute form name the
// same resource.
TEST(MetricsServer, MethodsAndPaths) {
    const struct {
        std::string Method;
        std::string Target;
        int Status;
    } cases[] = {
        {"GET", "/metrics", 200},
        {"GET", "/metrics?name=irigmon_up", 200},
        {"GET", "http://127.0.0.1/metrics", 200},
        {"POST", "/metrics", 405},
        {"DELETE", "/metrics", 405},
        {"PUT", "/metrics", 405},
        {"FOO", "/metrics", 405},
        {"GET", "/", 404},
        {"GET", "/metrics/", 404},
        {"POST", "/other", 404},
    };
    TMetricsServer server([] { return std::string("a 1\n"); });
    ASSERT_EQ(server.Listen({"127.0.0.1", FreeTcpPort()}), std::nullopt);
    const uint16_t port = server.Port();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Method + " " + c.Target);
        const TConversation seen = Served([&] {
            return Converse(
                port, c.Method + " " + c.Target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", Whole);
        });
        EXPECT_EQ(seen.Received.substr(0, 13), "HTTP/1.1 " + std::to_string(c.Status) + " ");
        EXPECT_EQ(seen.Received.find("\r\nAllow: GET, HEAD\r\n") != std::string::npos,
                  c.Status == 405)
            << seen.Received;
        EXPECT_EQ(seen.Received.ends_with("\r\n\r\na 1\n"), c.Status == 200) << seen.Received;
        EXPECT_FALSE(seen.Ended) << "a refusal without a body keeps the connection";
    }
}

// HEAD has the headers of GET and no body, so the answer to a request
// behind it on the same connection is read as that answer.
TEST(MetricsServer, HeadIsAnsweredWithHeadersOnlyAndPipelinedRequestsFollow) {
    TMetricsServer server([] { return std::string("a 1\n"); });
    ASSERT_EQ(server.Listen({"127.0.0.1", FreeTcpPort()}), std::nullopt);
    const uint16_t port = server.Port();
    const TConversation seen = Served([port] {
        return Converse(port,
                        "HEAD /metrics HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"
                        "HEAD /nothing HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"
                        "GET /metrics HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
    });
    EXPECT_TRUE(seen.Ended);
    const std::string headers = "Content-Type: text/plain; version=0.0.4; charset=utf-8\r\n"
                                "Content-Length: 4\r\n";
    EXPECT_EQ(seen.Received, "HTTP/1.1 200 OK\r\n" + headers +
                                 "\r\n"
                                 "HTTP/1.1 404 Not Found\r\n"
                                 "Content-Type: text/plain; charset=utf-8\r\n"
                                 "Content-Length: 10\r\n"
                                 "\r\n"
                                 "HTTP/1.1 200 OK\r\n" +
                                 headers + "Connection: close\r\n\r\na 1\n");
}

// What the server will not read is refused at once and the connection ended,
// so nothing behind it can be taken for a request.
TEST(MetricsServer, RequestsItWillNotReadAreRefusedAndTheConnectionEnds) {
    const struct {
        std::string Request;
        int Status;
    } cases[] = {
        {"GET /metrics HTTP/1.1\r\nContent-Length: 314572800\r\n\r\n", 413},
        {"GET /metrics HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n", 413},
        {"POST /metrics HTTP/1.1\r\nContent-Length: 5\r\n\r\nhello", 405},
        {"GET /metrics HTTP/1.1\r\nContent-Length: 5\r\nContent-Length: 6\r\n\r\n", 400},
        {"GET /metrics HTTP/1.1\r\nX: a\r\n folded\r\n\r\n", 400},
        {"GET  /metrics HTTP/1.1\r\n\r\n", 400},
        {"GET /metrics HTTP/2.0\r\n\r\n", 505},
        {"GET /metrics HTTP/1.1\r\nX: " + std::string(9000, 'x') + "\r\n\r\n", 431},
        {"GET /metrics HTTP/1.1\r\nX: " + std::string(9000, 'x'), 431},
    };
    TMetricsServer server([] { return std::string("a 1\n"); });
    ASSERT_EQ(server.Listen({"127.0.0.1", FreeTcpPort()}), std::nullopt);
    const uint16_t port = server.Port();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Request.substr(0, 80));
        const TConversation seen = Served([&] { return Converse(port, c.Request); });
        EXPECT_TRUE(seen.Ended);
        EXPECT_EQ(seen.Received.substr(0, 13), "HTTP/1.1 " + std::to_string(c.Status) + " ");
        EXPECT_NE(seen.Received.find("\r\nConnection: close\r\n"), std::string::npos);
    }
}

TEST(MetricsServer, HugeBodyIsNotTakenIn) {
    TMetricsServer server([] { return std::string("a 1\n"); });
    ASSERT_EQ(server.Listen({"127.0.0.1", FreeTcpPort()}), std::nullopt);
    const uint16_t port = server.Port();
    constexpr size_t body = 314572800;
    const long before = ResidentKiB();
    const TConversation seen = Served([port] {
        return Converse(port, "POST /metrics HTTP/1.1\r\nContent-Length: 314572800\r\n\r\n", Whole,
                        body);
    });
    const long grown = ResidentKiB() - before;
    EXPECT_EQ(seen.Received.substr(0, 13), "HTTP/1.1 405 ");
    EXPECT_LT(seen.MoreSent, body / 10) << "the server took the body in";
    EXPECT_LT(grown, 32 * 1024) << "KiB";
}

// Idle connections and heads sent a byte at a time end after their time; at
// the limit a newcomer takes the place of the oldest idle connection.
TEST(MetricsServer, IdleAndSlowConnectionsEndAndTheLimitMakesRoom) {
    TMetricsServerLimits limits;
    limits.MaxConnections = 3;
    limits.IdleTimeout = 300ms;
    limits.RequestTimeout = 300ms;
    TMetricsServer server([] { return std::string("a 1\n"); }, limits);
    ASSERT_EQ(server.Listen({"127.0.0.1", FreeTcpPort()}), std::nullopt);
    const uint16_t port = server.Port();
    const bool ended = Served([port] {
        THttpConnection idle(port);
        THttpConnection slow(port);
        slow.Exchange("GET /metr", 0);
        return idle.EndedByServer() && slow.EndedByServer();
    });
    EXPECT_TRUE(ended);

    limits.IdleTimeout = 1h;
    limits.RequestTimeout = 1h;
    TMetricsServer full([] { return std::string("a 1\n"); }, limits);
    ASSERT_EQ(full.Listen({"127.0.0.1", FreeTcpPort()}), std::nullopt);
    const uint16_t fullPort = full.Port();
    struct TSeen {
        int Status = 0;
        bool OldestEnded = false;
        int KeptAnswering = 0;
    };
    const TSeen seen = Served([fullPort] {
        TSeen s;
        std::vector<std::unique_ptr<THttpConnection>> held;
        for (int i = 0; i < 3; ++i) {
            held.push_back(std::make_unique<THttpConnection>(fullPort));
            // Answered, so the server holds it.
            held.back()->Exchange("GET /metrics HTTP/1.1\r\n\r\n");
        }
        s.Status = HttpGet(fullPort, "/metrics").Status;
        s.OldestEnded = held[0]->EndedByServer();
        for (size_t i = 1; i < held.size(); ++i) {
            s.KeptAnswering += held[i]->Exchange("GET /metrics HTTP/1.1\r\n\r\n").Status == 200;
        }
        return s;
    });
    EXPECT_EQ(seen.Status, 200);
    EXPECT_TRUE(seen.OldestEnded);
    EXPECT_EQ(seen.KeptAnswering, 2);
}

// Many idle connections hold neither the server's descriptors nor a scrape
// behind them.
TEST(MetricsServer, TwoThousandIdleConnectionsAndAScrapeStillAnswers) {
    constexpr int idle = 2000;
    rlimit limit{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &limit), 0);
    const rlim_t needed = OpenDescriptors() + idle + 256;
    if (limit.rlim_cur < needed) {
        if (limit.rlim_max < needed) {
            GTEST_SKIP() << "the hard open-file limit is " << limit.rlim_max;
        }
        limit.rlim_cur = needed;
        ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &limit), 0);
    }
    TMetricsServer server([] { return std::string("a 1\n"); });
    ASSERT_EQ(server.Listen({"127.0.0.1", FreeTcpPort()}), std::nullopt);
    const uint16_t port = server.Port();
    const int before = OpenDescriptors();

    std::vector<std::unique_ptr<THttpConnection>> held;
    Served([&] {
        for (int i = 0; i < idle; ++i) {
            held.push_back(std::make_unique<THttpConnection>(port));
        }
        return 0;
    });
    const auto start = std::chrono::steady_clock::now();
    const THttpReply reply = Get(port, "/metrics");
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(reply.Status, 200);
    EXPECT_EQ(reply.Body, "a 1\n");
    EXPECT_LT(took, 1s) << std::chrono::duration_cast<std::chrono::milliseconds>(took).count()
                        << " ms";
    // The clients' own descriptors, and no more than the limit on the server's side.
    EXPECT_LE(OpenDescriptors() - before, idle + TMetricsServerLimits{}.MaxConnections);
}

TEST(MetricsServer, RenderErrorIsAnsweredWith500) {
    TMetricsServer server([]() -> std::string { throw std::runtime_error("settings unreadable"); });
    ASSERT_EQ(server.Listen({"127.0.0.1", FreeTcpPort()}), std::nullopt);
    const THttpReply reply = Get(server.Port(), "/metrics");
    EXPECT_EQ(reply.Status, 500);
    EXPECT_EQ(reply.Body, "settings unreadable\n");
}

TEST(MetricsServer, AddressThatCannotBeBound) {
    QTcpServer holder;
    ASSERT_TRUE(holder.listen(QHostAddress::LocalHost, 0));
    const uint16_t taken = holder.serverPort();
    TMetricsServer server([] { return std::string(); });
    EXPECT_EQ(server.Listen({"127.0.0.1", taken}),
              "127.0.0.1:" + std::to_string(taken) + ": The bound address is already in use");
    EXPECT_EQ(server.Port(), 0);

    TMetricsServer foreign([] { return std::string(); });
    const auto error = foreign.Listen({"192.0.2.1", 9700});
    ASSERT_TRUE(error);
    EXPECT_EQ(error->rfind("192.0.2.1:9700: ", 0), 0u) << *error << ": not this machine's address";

    TMetricsServer unknown([] { return std::string(); });
    const auto lookup = unknown.Listen({"no-such-host.invalid", 9700});
    ASSERT_TRUE(lookup);
    EXPECT_EQ(lookup->rfind("no-such-host.invalid:9700: ", 0), 0u) << *lookup;
}

TEST(MetricsServer, HostNamesAndEveryAddress) {
    TMetricsServer local([] { return std::string("a 1\n"); });
    ASSERT_EQ(local.Listen({"localhost", FreeTcpPort()}), std::nullopt);
    EXPECT_EQ(Get(local.Port(), "/metrics").Body, "a 1\n");

    TMetricsServer any([] { return std::string("b 1\n"); });
    ASSERT_EQ(any.Listen({"", FreeTcpPort()}), std::nullopt);
    EXPECT_EQ(Get(any.Port(), "/metrics").Body, "b 1\n") << "every address includes loopback";
}

TEST(MetricsServer, AddressTexts) {
    EXPECT_EQ(ListenAddressText({"", 9700}), "*:9700");
    EXPECT_EQ(ListenAddressText({"127.0.0.1", 80}), "127.0.0.1:80");
    EXPECT_EQ(ListenAddressText({"::1", 9700}), "[::1]:9700");
    EXPECT_EQ(ListenAddressText({"monitor.example", 9700}), "monitor.example:9700");
}

} // namespace
