/*
 * Finds the private conversation a message leads to. The message type picks one of two ways: a
 * private message is answered from its sender fields, any other from the path in its refer. Both
 * end in a target with the same route name and the same parameter keys.
 */
#include "features/message/domain/private_message_route_resolver.h"

#include "shared/domain/text_rules.h"

#include <QUrl>
#include <QUrlQuery>

namespace inkvale {

namespace {

std::optional<MessageRouteTarget> conversationFromRefer(const QString &refer) {
    const QString trimmed = TextRules::trim(refer);
    // A refer may also be an id or a number of points; only a path is looked at further.
    if (!trimmed.startsWith(QLatin1Char('/'))) return std::nullopt;
    const QUrl url(trimmed, QUrl::StrictMode);
    if (!url.isValid()) return std::nullopt;
    // Split the encoded path, then decode each segment once: an encoded "/" stays inside it.
    QStringList segments = url.path(QUrl::FullyEncoded).split(QLatin1Char('/'));
    // The leading slash yields an empty first segment: "/messages/private/7" splits into "",
    // "messages", "private" and "7", and the id is at index 2 once the first is gone.
    segments.removeFirst();
    if (segments.size() < 3 || segments.at(0) != QLatin1String("messages") || segments.at(1) != QLatin1String("private")) {
        return std::nullopt;
    }
    MessageRouteTarget target;
    target.name = PrivateMessageRouteResolver::routeName;
    target.pathParameters.insert(QStringLiteral("peerId"), QUrl::fromPercentEncoding(segments.at(2).toUtf8()));
    const QUrlQuery query(url);
    // Other query items of the link are dropped.
    for (const QString &key : {QStringLiteral("peerName"), QStringLiteral("peerAvatarUrl")}) {
        if (query.hasQueryItem(key)) target.queryParameters.insert(key, query.queryItemValue(key, QUrl::FullyDecoded));
    }
    return target;
}

} // namespace

PrivateMessageRouteResolver::PrivateMessageRouteResolver(std::function<QString()> currentUserId)
    : _currentUserId(std::move(currentUserId)) {}

std::optional<MessageRouteTarget> PrivateMessageRouteResolver::resolve(const MessageItem &message) const {
    // The refer is not consulted for a private message, not even when the sender is missing.
    if (message.type != MessageType::private_) return conversationFromRefer(message.refer);
    // The sender's own refer and query are its client's word; the server stores who sent it.
    const QString peerId = TextRules::trim(message.fromId);
    if (peerId.isEmpty()) return std::nullopt;
    // Asked on each call, so a change of user takes effect at once. The empty answer given when
    // nobody is signed in cannot match, as peerId is not empty here.
    if (_currentUserId && peerId == TextRules::trim(_currentUserId())) return std::nullopt;
    MessageRouteTarget target;
    target.name = routeName;
    target.pathParameters.insert(QStringLiteral("peerId"), peerId);
    const QString name = TextRules::trim(message.fromName);
    const QString picture = TextRules::trim(message.picture);
    if (!name.isEmpty()) target.queryParameters.insert(QStringLiteral("peerName"), name);
    if (!picture.isEmpty()) target.queryParameters.insert(QStringLiteral("peerAvatarUrl"), picture);
    return target;
}

} // namespace inkvale
