#include "metrics/metrics_endpoint.h"

#include <utility>

namespace {

bool SameAddress(const std::optional<TListenAddress>& a, const std::optional<TListenAddress>& b) {
    return a.has_value() == b.has_value() && (!a || (a->Host == b->Host && a->Port == b->Port));
}

} // namespace

TMetricsEndpoint::TMetricsEndpoint(TMetricsServer::TRender render) : render_(std::move(render)) {}

TMetricsEndpoint::~TMetricsEndpoint() = default;

TMetricsEndpoint::TChange TMetricsEndpoint::ServeAt(const std::optional<TListenAddress>& address) {
    if (SameAddress(address, address_)) {
        return {};
    }
    // The old address is freed first: the new one may take its port.
    const std::optional<TListenAddress> old = std::exchange(address_, std::nullopt);
    server_.reset();
    if (!address) {
        return {EChange::Stopped, {}};
    }
    auto server = std::make_unique<TMetricsServer>(render_);
    if (const auto error = server->Listen(*address)) {
        if (old) {
            ServeAt(old);
        }
        return {EChange::Failed, *error};
    }
    server_ = std::move(server);
    address_ = address;
    return {EChange::Started, ListenAddressText(*Bound())};
}

std::optional<TListenAddress> TMetricsEndpoint::Bound() const {
    if (!address_) {
        return std::nullopt;
    }
    TListenAddress bound = *address_;
    bound.Port = server_->Port();
    return bound;
}
