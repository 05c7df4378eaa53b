#include "metrics/metrics_server.h"

#include "metrics/metrics_text.h"

#include <QHostInfo>
#include <QHttpServer>
#include <QHttpServerResponse>
#include <QTcpServer>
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

} // namespace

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

    http_ = std::make_unique<QHttpServer>();
    http_->route("/metrics", [this] {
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
