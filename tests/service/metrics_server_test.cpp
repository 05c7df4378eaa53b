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

// The request runs on its own thread while the event loop serves it here.
THttpReply Get(uint16_t port, const std::string& target) {
    auto reply = std::async(std::launch::async, [=] { return HttpGet(port, target); });
    while (reply.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return reply.get();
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
