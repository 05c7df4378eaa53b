#pragma once
// The /metrics server at the address the settings ask for, kept in step with
// them: moved when the address changes, stopped when there is none. A new
// address that cannot be bound leaves the old one served.

#include "metrics/metrics_server.h"

#include <memory>
#include <optional>
#include <string>

class TMetricsEndpoint {
public:
    explicit TMetricsEndpoint(TMetricsServer::TRender render);
    ~TMetricsEndpoint();

    enum class EChange { Unchanged, Started, Stopped, Failed };
    struct TChange {
        EChange Kind = EChange::Unchanged;
        // Started: the address bound ("127.0.0.1:9700"); Failed: why the
        // address could not be bound.
        std::string Text;
    };
    TChange ServeAt(const std::optional<TListenAddress>& address);

    // The address served at, with the port bound; none while not serving.
    std::optional<TListenAddress> Bound() const;

private:
    TMetricsServer::TRender render_;
    std::unique_ptr<TMetricsServer> server_;
    std::optional<TListenAddress> address_;
};
