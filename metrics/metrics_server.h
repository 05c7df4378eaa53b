#pragma once
// Serves /metrics over HTTP (Qt HttpServer) with the text that a render
// function makes at each request; other paths get 404. Connections stay open
// for the next request (as Prometheus scrapes) unless the request says
// "Connection: close". Runs on the event loop's thread, so the render
// function may read the session directly.

#include "settings/setting_values.h"

#include <QHostAddress>
#include <QObject>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class TMetricsServer : public QObject {
    Q_OBJECT

public:
    // The exposition text (RenderMetricsText). An exception it raises is
    // answered with status 500 and its message.
    using TRender = std::function<std::string()>;

    explicit TMetricsServer(TRender render, QObject* parent = nullptr);
    ~TMetricsServer() override;

    // Starts listening; an empty host means every address, "localhost" is
    // 127.0.0.1, another name is looked up (blocking) and its first IPv4
    // address taken where it has one. Returns the reason when the address cannot be
    // bound ("127.0.0.1:9700: The bound address is already in use"), and then
    // serves nothing. Call once.
    std::optional<std::string> Listen(const TListenAddress& address);

    // The port listened on (useful with port 0); 0 when not listening.
    quint16 Port() const;

private:
    class THttp;

    TRender render_;
    std::unique_ptr<THttp> http_;
    quint16 port_ = 0;
};

// "[::1]:9700", "127.0.0.1:9700", "*:9700" for every address.
std::string ListenAddressText(const TListenAddress& address);
