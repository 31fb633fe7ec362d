/*
 * Sends reward and granted-credit messages to the wallet-home route, with the target's other two
 * fields left empty, and gives every other event no target.
 */
#include "features/wallet/application/wallet_message_route_resolver.h"

#include "features/message/domain/message_item.h"

namespace inkvale {

std::optional<MessageRouteTarget> WalletMessageRouteResolver::resolve(const MessageItem &message) const {
    if (message.event != MessageEvent::walletFeedbackReward && message.event != MessageEvent::walletCreditGranted) return std::nullopt;
    return MessageRouteTarget{QStringLiteral("wallet-home"), {}, {}};
}

} // namespace inkvale
