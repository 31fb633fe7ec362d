#pragma once

#include "features/message/domain/message_route_resolver.h"

namespace inkvale {

// Wallet rewards and granted credits lead to the wallet page; other messages are not ours.
class WalletMessageRouteResolver final : public MessageRouteResolver {
public:
    std::optional<MessageRouteTarget> resolve(const MessageItem &message) const override;
    QStringList routeNames() const override { return {QStringLiteral("wallet-home")}; }
};

} // namespace inkvale
