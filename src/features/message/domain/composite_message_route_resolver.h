#pragma once

#include "features/message/domain/private_message_route_resolver.h"

#include <functional>
#include <memory>
#include <vector>

namespace inkvale {

// The one resolver the message screens ask: the private-conversation resolver first, then, for
// notifications and trend messages only, every contributed resolver in registration order (the
// list is fetched again at every call). Text another user wrote never picks a contributed
// route. A target is opened only when its resolver declared its name and every path parameter
// is one plain segment; a refused target is logged ("[message] route refused <name>") and the
// next resolver is asked.
class CompositeMessageRouteResolver {
public:
    using Source = std::function<std::vector<std::shared_ptr<MessageRouteResolver>>()>;

    explicit CompositeMessageRouteResolver(Source source,
                                           std::shared_ptr<PrivateMessageRouteResolver> privateResolver = nullptr);

    std::optional<MessageRouteTarget> resolve(const MessageItem &message) const;

    // Declared by its resolver, with no path parameter empty, ".", ".." or holding "/".
    static bool isAllowed(const MessageRouteTarget &target, const QStringList &declaredNames);

private:
    std::optional<MessageRouteTarget> _checked(const MessageRouteResolver &resolver, const MessageItem &message) const;

    Source _source;
    std::shared_ptr<PrivateMessageRouteResolver> _private;
};

// The actions the message screens offer: the first contributed provider with a non-empty list
// answers (lists are never merged). Only notifications and trend messages are asked about;
// another user's private message never gains an approve or a reject.
class CompositeMessageActionProvider {
public:
    using Source = std::function<std::vector<std::shared_ptr<MessageActionProvider>>()>;

    explicit CompositeMessageActionProvider(Source source);

    QList<MessageActionSpec> actionsFor(const MessageItem &message) const;

private:
    Source _source;
};

// Contributed resolvers and providers act on these types only.
bool messageTakesContributions(const MessageItem &message);

} // namespace inkvale
