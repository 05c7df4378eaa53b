#include "metrics/metrics_server.h"

#include "metrics/http_exchange.h"

#include <QHostInfo>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <dirent.h>
#include <limits>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <unistd.h>
#include <utility>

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

// Entries of /proc/self/fd, less the one the listing itself opens; -1 when
// they cannot be listed for want of a descriptor, 0 when not at all.
int CountOpenDescriptors() {
    DIR* dir = ::opendir("/proc/self/fd");
    if (dir == nullptr) {
        return errno == EMFILE || errno == ENFILE ? -1 : 0;
    }
    int count = 0;
    while (const dirent* entry = ::readdir(dir)) {
        if (entry->d_name[0] != '.') {
            ++count;
        }
    }
    ::closedir(dir);
    return count - 1;
}

int DescriptorLimit() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY ||
        limit.rlim_cur > static_cast<rlim_t>(std::numeric_limits<int>::max())) {
        return std::numeric_limits<int>::max();
    }
    return static_cast<int>(limit.rlim_cur);
}

// An answer waiting to go out past this stops the reading of pipelined
// requests until the client has taken it.
constexpr qint64 WriteBacklog = 256 * 1024;

constexpr int ListenBacklog = 512;
constexpr auto ResumeAfter = std::chrono::milliseconds(250);
constexpr auto RecountAfter = std::chrono::milliseconds(200);

} // namespace

// Accepted descriptors go straight to the server, which decides whether to
// keep them.
class TMetricsServer::TListener final : public QTcpServer {
public:
    explicit TListener(TMetricsServer& server) : server_(server) {}

protected:
    void incomingConnection(qintptr descriptor) override { server_.Admit(descriptor); }

private:
    TMetricsServer& server_;
};

// One client: its request heads one after another, each answered at once.
class TMetricsServer::TConnection final : public QObject {
public:
    TConnection(TMetricsServer& server, qintptr descriptor)
        : QObject(&server), server_(server), socket_(new QTcpSocket(this)) {
        timer_.setSingleShot(true);
        // Qt's own buffer stays small too: past it the client waits.
        socket_->setReadBufferSize(static_cast<qint64>(server_.limits_.MaxRequestHead));
        Adopted = socket_->setSocketDescriptor(descriptor);
        connect(socket_, &QTcpSocket::readyRead, this, [this] { Process(); });
        connect(socket_, &QTcpSocket::bytesWritten, this, [this] { Process(); });
        connect(socket_, &QTcpSocket::disconnected, this, [this] { server_.Forget(this); });
        connect(&timer_, &QTimer::timeout, this, [this] { Drop(); });
        timer_.start(server_.limits_.IdleTimeout);
    }

    ~TConnection() override { Detach(); }

    std::list<TConnection*>::iterator Place;
    bool Forgotten = false;
    // Whether the socket took the descriptor; else it is still the caller's.
    bool Adopted = false;

    // Open with no request under way and nothing left to send. A request
    // the kernel holds counts too: in a burst of connections the event loop
    // may not have read a scraper's request yet.
    bool Idle() const {
        if (closing_ || requestUnderWay_ || socket_->bytesToWrite() > 0 ||
            socket_->bytesAvailable() > 0) {
            return false;
        }
        int unread = 0;
        return ::ioctl(static_cast<int>(socket_->socketDescriptor()), FIONREAD, &unread) != 0 ||
               unread == 0;
    }
    // Sending a request head and not yet done.
    bool Sending() const { return !closing_ && requestUnderWay_; }

    void Drop() {
        Detach();
        socket_->abort();
        server_.Forget(this);
    }

    void Detach() {
        timer_.stop();
        socket_->disconnect(this);
    }

private:
    void Process() {
        try {
            ProcessRequests();
        } catch (...) {
            // Nothing is to cross the event loop: the connection goes instead.
            Drop();
        }
    }

    void ProcessRequests() {
        const TMetricsServerLimits& limits = server_.limits_;
        while (!closing_) {
            if (socket_->bytesToWrite() > WriteBacklog) {
                return;
            }
            if (buffer_.size() < limits.MaxRequestHead) {
                const QByteArray more =
                    socket_->read(static_cast<qint64>(limits.MaxRequestHead - buffer_.size()));
                buffer_.append(more.constData(), static_cast<size_t>(more.size()));
            }
            if (buffer_.empty()) {
                return;
            }
            if (!requestUnderWay_) {
                // Trickling a head in does not keep a connection for ever.
                requestUnderWay_ = true;
                timer_.start(limits.RequestTimeout);
            }
            const THttpParse parse = ParseHttpRequestHead(buffer_, limits.MaxRequestHead);
            if (parse.Kind == THttpParse::EKind::Incomplete) {
                return;
            }
            const THttpAnswer answer = AnswerHttpRequest(parse, "/metrics", server_.render_);
            socket_->write(answer.Bytes.data(), static_cast<qint64>(answer.Bytes.size()));
            requestUnderWay_ = false;
            if (!answer.KeepAlive) {
                closing_ = true;
                buffer_.clear();
                timer_.start(limits.RequestTimeout);
                // Closes once the answer has gone out; may forget this at once.
                socket_->disconnectFromHost();
                return;
            }
            buffer_.erase(0, parse.Consumed);
            timer_.start(limits.IdleTimeout);
            server_.connections_.splice(server_.connections_.end(), server_.connections_, Place);
        }
    }

    TMetricsServer& server_;
    QTcpSocket* socket_;
    QTimer timer_;
    std::string buffer_;
    bool requestUnderWay_ = false;
    bool closing_ = false;
};

TMetricsServer::TMetricsServer(TRender render, TMetricsServerLimits limits, QObject* parent)
    : QObject(parent), render_(std::move(render)), limits_(limits) {}

TMetricsServer::~TMetricsServer() {
    listener_.reset();
    for (TConnection* connection : std::exchange(connections_, {})) {
        delete connection;
    }
}

std::optional<std::string> TMetricsServer::Listen(const TListenAddress& address) {
    QString error;
    const auto host = ResolveHost(address.Host, error);
    if (!host) {
        return ListenAddressText(address) + ": " + error.toStdString();
    }
    auto listener = std::make_unique<TListener>(*this);
    // Room for a burst of clients to wait in the kernel rather than have their
    // connection attempts dropped and tried again a second later.
    listener->setListenBacklogSize(ListenBacklog);
    if (!listener->listen(*host, address.Port)) {
        return ListenAddressText(address) + ": " + listener->errorString().toStdString();
    }
    // "Too many open files" and the like: Qt stops accepting; this starts again.
    connect(listener.get(), &QTcpServer::acceptError, this, [this] { PauseAccepting(); });
    listener_ = std::move(listener);
    port_ = listener_->serverPort();
    return std::nullopt;
}

void TMetricsServer::Admit(qintptr descriptor) {
    const bool full = static_cast<int>(connections_.size()) >= limits_.MaxConnections;
    const bool short_ = FreeDescriptors() < limits_.ReservedDescriptors;
    if ((full || short_) && !DropOneForANewcomer()) {
        ::close(static_cast<int>(descriptor));
        if (short_) {
            PauseAccepting();
        }
        return;
    }
    auto* connection = new TConnection(*this, descriptor);
    if (!connection->Adopted) {
        delete connection;
        ::close(static_cast<int>(descriptor));
        return;
    }
    connection->Place = connections_.insert(connections_.end(), connection);
}

void TMetricsServer::Forget(TConnection* connection) {
    if (std::exchange(connection->Forgotten, true)) {
        return;
    }
    connections_.erase(connection->Place);
    connection->Detach();
    connection->deleteLater();
}

// The oldest idle connection, else the oldest still sending its head: a
// scraper sends its request at once, so a newcomer is more likely one.
bool TMetricsServer::DropOneForANewcomer() {
    for (const bool idle : {true, false}) {
        for (TConnection* connection : connections_) {
            if (idle ? connection->Idle() : connection->Sending()) {
                connection->Drop();
                return true;
            }
        }
    }
    return false;
}

// The process's limit less what it holds: the rest of the process counted at
// most every RecountAfter, unless the figure comes near the reserve, and
// this server's connections as they are.
int TMetricsServer::FreeDescriptors() {
    const int limit = DescriptorLimit();
    const int ours = static_cast<int>(connections_.size());
    const auto nowMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                           std::chrono::steady_clock::now().time_since_epoch())
                           .count();
    const bool stale = othersCountedAtMs_ < 0 || nowMs - othersCountedAtMs_ >= RecountAfter.count();
    const bool near = static_cast<long long>(limit) - othersDescriptors_ - ours <
                      2LL * limits_.ReservedDescriptors;
    if (stale || near) {
        const int open = CountOpenDescriptors();
        if (open < 0) {
            othersCountedAtMs_ = -1;
            return 0;
        }
        othersDescriptors_ = std::max(0, open - ours);
        othersCountedAtMs_ = nowMs;
    }
    return static_cast<int>(
        std::max<long long>(0, static_cast<long long>(limit) - othersDescriptors_ - ours));
}

void TMetricsServer::PauseAccepting() {
    if (!listener_) {
        return;
    }
    listener_->pauseAccepting();
    if (std::exchange(paused_, true)) {
        return;
    }
    QTimer::singleShot(ResumeAfter, this, [this] {
        paused_ = false;
        othersCountedAtMs_ = -1;
        if (listener_ && FreeDescriptors() < limits_.ReservedDescriptors) {
            PauseAccepting();
        } else if (listener_) {
            listener_->resumeAccepting();
        }
    });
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
