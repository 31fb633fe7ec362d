#include "features/message/domain/composite_message_route_resolver.h"

#include "app/diagnostics/app_diagnostics.h"

namespace inkvale {

bool messageTakesContributions(const MessageItem &message) {
    return message.type == MessageType::notification || message.type == MessageType::trend;
}

CompositeMessageRouteResolver::CompositeMessageRouteResolver(Source source,
                                                             std::shared_ptr<PrivateMessageRouteResolver> privateResolver)
    : _source(std::move(source)),
      _private(privateResolver ? std::move(privateResolver) : std::make_shared<PrivateMessageRouteResolver>()) {}

bool CompositeMessageRouteResolver::isAllowed(const MessageRouteTarget &target, const QStringList &declaredNames) {
    if (target.name.isEmpty() || !declaredNames.contains(target.name)) return false;
    for (const QString &value : target.pathParameters) {
        if (value.isEmpty() || value == QLatin1String(".") || value == QLatin1String("..") ||
            value.contains(QLatin1Char('/'))) {
            return false;
        }
    }
    return true;
}

std::optional<MessageRouteTarget> CompositeMessageRouteResolver::_checked(const MessageRouteResolver &resolver,
                                                                         const MessageItem &message) const {
    std::optional<MessageRouteTarget> target = resolver.resolve(message);
    if (!target) return std::nullopt;
    if (isAllowed(*target, resolver.routeNames())) return target;
    // The route's name only: the message's text is another user's and stays out of the log.
    AppDiagnostics::debugConsole(QStringLiteral("[message] route refused ") + target->name);
    return std::nullopt;
}

std::optional<MessageRouteTarget> CompositeMessageRouteResolver::resolve(const MessageItem &message) const {
    if (std::optional<MessageRouteTarget> target = _checked(*_private, message)) return target;
    if (!messageTakesContributions(message) || !_source) return std::nullopt;
    for (const std::shared_ptr<MessageRouteResolver> &resolver : _source()) {
        if (!resolver) continue;
        if (std::optional<MessageRouteTarget> target = _checked(*resolver, message)) return target;
    }
    return std::nullopt;
}

CompositeMessageActionProvider::CompositeMessageActionProvider(Source source) : _source(std::move(source)) {}

QList<MessageActionSpec> CompositeMessageActionProvider::actionsFor(const MessageItem &message) const {
    if (!messageTakesContributions(message) || !_source) return {};
    for (const std::shared_ptr<MessageActionProvider> &provider : _source()) {
        if (!provider) continue;
        QList<MessageActionSpec> actions = provider->actionsFor(message);
        if (!actions.isEmpty()) return actions;
    }
    return {};
}

} // namespace inkvale
