#pragma once

#include "features/message/domain/message_item.h"

#include <QHash>
#include <QString>

#include <optional>

namespace inkvale {

// Where a message leads: a named route with its path and query parameters.
struct MessageRouteTarget {
    QString name;
    QHash<QString, QString> pathParameters;
    QHash<QString, QString> queryParameters;

    bool operator==(const MessageRouteTarget &) const = default;
};

// Contributed by features (registry contributions) to turn a message into a route; none when
// the resolver does not know the message. Resolvers never fail.
class MessageRouteResolver {
public:
    virtual ~MessageRouteResolver() = default;
    virtual std::optional<MessageRouteTarget> resolve(const MessageItem &message) const = 0;
};

} // namespace inkvale
