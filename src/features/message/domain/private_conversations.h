#pragma once

#include "features/message/domain/message_conversation.h"
#include "features/message/domain/message_item.h"

#include <QList>

namespace inkvale {

// The conversation list built from private messages when the server offers none: one row per
// peer (never the user), its newest message (the first seen on equal times), the peer's name
// and picture only from a message the peer sent, and the peer's unread messages counted;
// newest first.
QList<MessageConversation> aggregatePrivateConversations(const QList<MessageItem> &messages, const QString &userId);

} // namespace inkvale
