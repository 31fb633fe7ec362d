#pragma once

#include "features/message/domain/message_conversation.h"
#include "features/message/domain/message_item.h"
#include "features/social_core/domain/social_query.h"

#include <QList>
#include <QString>

#include <optional>

namespace inkvale {

// One list request of "/message".
struct MessageQuery {
    qint64 start = 0;
    qint64 limit = 20;
    MessageType type = MessageType::notification;
    // Restricts private messages to the conversation with this user.
    std::optional<QString> toId;

    // "start", "limit", "type" and, with a peer, "toid", in that order.
    SocialQuery toQueryParameters() const;

    bool operator==(const MessageQuery &) const = default;
};

struct MessagePage {
    QList<MessageItem> items;
    bool hasMore = false;
    // The server could not be asked or gave no readable answer: the page is empty for that
    // reason, not because there is nothing.
    bool failed = false;
    // The client's code of that failure ("network_unavailable", "server_error"…).
    QString failureCode;
};

struct MessageConversationPage {
    QList<MessageConversation> items;
    bool hasMore = false;
};

} // namespace inkvale
