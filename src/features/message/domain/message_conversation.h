#pragma once

#include "shared/data/json_support.h"

#include <QString>

namespace inkvale {

// One private conversation of the conversation list: the other user and the latest message.
struct MessageConversation {
    QString id;
    // The other user.
    QString peerId;
    QString peerName;
    QString peerAvatarUrl;
    // The latest message.
    QString lastMessage;
    qint64 created = 0;
    // Who sent the latest message.
    QString lastFromId;
    qint64 unread = 0;

    static MessageConversation fromJson(const Json &json);

    // The latest message is this user's own (both ids trimmed).
    bool isLastFromSelf(const QString &userId) const;

    bool operator==(const MessageConversation &) const = default;
};

} // namespace inkvale
