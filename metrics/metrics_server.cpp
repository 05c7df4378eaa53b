#include "metrics/metrics_server.h"

#include "metrics/metrics_text.h"

#include <QAbstractHttpServer>
#include <QHostInfo>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QHttpServerResponse>
#include <QTcpServer>
#include <QTcpSocket>
#include <exception>

namespace {

// The address to bind: a literal as it is, a name by a lookup.
std::optional<QHostAddress> ResolveHost(const std::string& host, QString& error) {
    if (host.empty()) {
        return QHostAddress(QHostAddress::Any);
    }
    const QString name = QString::fromStdString(host);
    QHostAddress literal;
    if (literal.setAddress(name)) {
        return literal;
    }
    if (name.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0) {
        return QHostAddress(QHostAddress::LocalHost);
    }
    const QHostInfo info = QHostInfo::fromName(name);
    if (info.error() != QHostInfo::NoError || info.addresses().isEmpty()) {
        error = info.errorString();
        return std::nullopt;
    }
    // One address is bound: the IPv4 one where there is a choice, as most
    // scrapers reach a name by IPv4 first.
    for (const QHostAddress& address : info.addresses()) {
        if (address.protocol() == QAbstractSocket::IPv4Protocol) {
            return address;
        }
    }
    return info.addresses().first();
}

// Whether the request's Connection header holds the option "close".
bool AsksToClose(const QHttpServerRequest& request) {
    for (const QByteArray& option : request.value(QByteArrayLiteral("connection")).split(',')) {
        if (option.trimmed().compare("close", Qt::CaseInsensitive) == 0) {
            return true;
        }
    }
    return false;
}

} // namespace

// The one path, and the end of the connection after the answer when the
// client asks for it. Qt's own QHttpServer keeps every connection open even
// then, so a client that takes the end of the connection as the end of the
// answer (as HTTP/1.0 clients and simple probes do) would wait for ever.
class TMetricsServer::THttp final : public QAbstractHttpServer {
public:
    explicit THttp(std::function<QHttpServerResponse()> answer) : answer_(std::move(answer)) {}

protected:
    bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override {
        if (request.url().path() != QLatin1String("/metrics")) {
            return false;
        }
        Send(answer_(), request, socket);
        return true;
    }

    void missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) override {
        Send(QHttpServerResponse(QHttpServerResponder::StatusCode::NotFound), request, socket);
    }

private:
    static void Send(const QHttpServerResponse& response, const QHttpServerRequest& request,
                     QTcpSocket* socket) {
        response.write(makeResponder(request, socket));
        if (AsksToClose(request)) {
            // Closes once the answer has gone out.
            socket->disconnectFromHost();
        }
    }

    std::function<QHttpServerResponse()> answer_;
};

TMetricsServer::TMetricsServer(TRender render, QObject* parent)
    : QObject(parent), render_(std::move(render)) {}

TMetricsServer::~TMetricsServer() = default;

std::optional<std::string> TMetricsServer::Listen(const TListenAddress& address) {
    QString error;
    const auto host = ResolveHost(address.Host, error);
    if (!host) {
        return ListenAddressText(address) + ": " + error.toStdString();
    }
    auto tcp = std::make_unique<QTcpServer>();
    if (!tcp->listen(*host, address.Port)) {
        return ListenAddressText(address) + ": " + tcp->errorString().toStdString();
    }
    port_ = tcp->serverPort();

    http_ = std::make_unique<THttp>([this] {
        try {
            const std::string text = render_();
            return QHttpServerResponse(
                QByteArray(MetricsContentType.data(),
                           static_cast<qsizetype>(MetricsContentType.size())),
                QByteArray::fromStdString(text));
        } catch (const std::exception& error) {
            return QHttpServerResponse(QByteArrayLiteral("text/plain; charset=utf-8"),
                                       QByteArray(error.what()) + '\n',
                                       QHttpServerResponse::StatusCode::InternalServerError);
        }
    });
    // The HTTP server owns the TCP server from here on.
    http_->bind(tcp.release());
    return std::nullopt;
}

quint16 TMetricsServer::Port() const {
    return port_;
}

std::string ListenAddressText(const TListenAddress& address) {
    std::string host = address.Host.empty() ? "*" : address.Host;
    if (host.find(':') != std::string::npos) {
        host = "[" + host + "]";
    }
    return host + ":" + std::to_string(address.Port);
}
