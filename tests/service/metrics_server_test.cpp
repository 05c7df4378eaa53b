// The /metrics endpoint over real HTTP on the loopback address.

#include "http_get.h"
#include "metrics/metrics_server.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTcpServer>
#include <future>
#include <gtest/gtest.h>
#include <stdexcept>

namespace {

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
