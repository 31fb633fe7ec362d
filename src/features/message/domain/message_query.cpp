/*
 * Turns a message query into the ordered name and value pairs of its request, with the peer only
 * when one is set.
 */
#include "features/message/domain/message_query.h"

namespace inkvale {

SocialQuery MessageQuery::toQueryParameters() const {
    SocialQuery query;
    query.append({QStringLiteral("start"), QString::number(start)});
    query.append({QStringLiteral("limit"), QString::number(limit)});
    query.append({QStringLiteral("type"), messageTypeQueryValue(type)});
    if (toId) query.append({QStringLiteral("toid"), *toId});
    return query;
}

} // namespace inkvale
