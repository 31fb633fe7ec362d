#pragma once

#include "features/message/domain/message_route_resolver.h"

namespace inkvale {

// Where a community message leads: a refer that is itself a location inside the application
// opens that page (with only its "tab" query parameter: a link's invite codes never travel,
// so a message cannot join an academy for the user); otherwise the message's event decides,
// the refer naming the academy, submission, work or article.
class CommunityMessageRouteResolver final : public MessageRouteResolver {
public:
    std::optional<MessageRouteTarget> resolve(const MessageItem &message) const override;
    QStringList routeNames() const override;

private:
    static std::optional<MessageRouteTarget> _resolveDirectRoute(const QString &refer);
    static std::optional<MessageRouteTarget> _resolveEvent(const MessageItem &message, const QString &refer);
    static std::optional<MessageRouteTarget> _resolveCommentTarget(const MessageItem &message, const QString &refer);
};

} // namespace inkvale
