#pragma once
// Serves /metrics over HTTP/1.1 with the text that a render function makes
// at each request: GET and HEAD; other paths get 404, other methods 405.
// Connections stay open for the next request (as Prometheus scrapes) unless
// the request says "Connection: close", and are closed when idle for long.
// Runs on the event loop's thread, so the render function may read the
// session directly.
//
// It holds against clients that do not play fair: a bounded number of
// connections (at the limit a new one takes the place of the oldest idle
// one, so a scrape gets in however many idle ones there are), a bounded
// request head and no body, and a number of file descriptors always left
// free for the logs: while fewer are free it stops accepting and tries again
// a little later instead of spinning on "Too many open files".

#include "settings/setting_values.h"

#include <QHostAddress>
#include <QObject>
#include <chrono>
#include <cstddef>
#include <functional>
#include <list>
#include <memory>
#include <optional>
#include <string>

struct TMetricsServerLimits {
    int MaxConnections = 64;
    // An open connection with no request under way.
    std::chrono::milliseconds IdleTimeout{60000};
    // From a request's first byte to its whole head, and for an answer to
    // leave before its connection closes.
    std::chrono::milliseconds RequestTimeout{10000};
    size_t MaxRequestHead = 8192;
    // File descriptors the server leaves free for the rest of the process.
    int ReservedDescriptors = 32;
};

class TMetricsServer : public QObject {
    Q_OBJECT

public:
    // The exposition text (RenderMetricsText). An exception it raises is
    // answered with status 500 and its message.
    using TRender = std::function<std::string()>;

    explicit TMetricsServer(TRender render, TMetricsServerLimits limits = {},
                            QObject* parent = nullptr);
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
    class TListener;
    class TConnection;

    void Admit(qintptr descriptor);
    void Forget(TConnection* connection);
    bool DropOneForANewcomer();
    int FreeDescriptors();
    void PauseAccepting();

    TRender render_;
    TMetricsServerLimits limits_;
    std::unique_ptr<TListener> listener_;
    // Oldest activity first.
    std::list<TConnection*> connections_;
    bool paused_ = false;
    // The descriptors the rest of the process holds, counted now and then.
    int othersDescriptors_ = 0;
    qint64 othersCountedAtMs_ = -1;
    quint16 port_ = 0;
};

// "[::1]:9700", "127.0.0.1:9700", "*:9700" for every address.
std::string ListenAddressText(const TListenAddress& address);
