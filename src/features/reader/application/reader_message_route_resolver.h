#pragma once

#include "features/message/domain/message_route_resolver.h"

namespace inkvale {

// Messages that link to an online revision ("/reader/online/<storeItemId>/revision/<revisionId>")
// open it in the reader.
class ReaderMessageRouteResolver final : public MessageRouteResolver {
public:
    std::optional<MessageRouteTarget> resolve(const MessageItem &message) const override;
    QStringList routeNames() const override { return {QStringLiteral("reader-online-revision")}; }
};

} // namespace inkvale
