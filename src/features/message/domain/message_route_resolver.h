#pragma once

#include "features/message/domain/message_item.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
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
    // Every route name this resolver may answer with: a target naming another route is refused,
    // so a message can only lead where the code means it to.
    virtual QStringList routeNames() const = 0;
};

enum class MessageActionKind { approve, reject };

// One action offered on a message; `perform` yields true when it succeeded.
struct MessageActionSpec {
    MessageActionKind kind = MessageActionKind::approve;
    std::function<QCoro::Task<bool>()> perform;
};

// Contributed by features to offer actions (approve or reject a request) on a message.
class MessageActionProvider {
public:
    virtual ~MessageActionProvider() = default;
    virtual QList<MessageActionSpec> actionsFor(const MessageItem &message) const = 0;
};

} // namespace inkvale
