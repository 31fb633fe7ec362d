#pragma once

#include "features/message/domain/message_route_resolver.h"

#include <functional>

namespace inkvale {

// The message feature's own resolver: links to a private conversation. Asked before every
// contribution. A private message leads only to the conversation with its server-given sender
// (never to the user's own, never where its refer says); another message may link a
// conversation by its refer ("/messages/private/<id>"), carrying only the peer's name and
// picture from the link's query.
class PrivateMessageRouteResolver final : public MessageRouteResolver {
public:
    static constexpr QLatin1StringView routeName{"message-private-conversation"};

    // The signed-in user's id at the moment of the call (empty when there is none).
    explicit PrivateMessageRouteResolver(std::function<QString()> currentUserId = {});

    std::optional<MessageRouteTarget> resolve(const MessageItem &message) const override;
    QStringList routeNames() const override { return {routeName}; }

private:
    std::function<QString()> _currentUserId;
};

} // namespace inkvale
