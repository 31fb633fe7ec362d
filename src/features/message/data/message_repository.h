#pragma once

#include "features/message/domain/message_query.h"

#include <QString>

#include <qcoro/qcorotask.h>

namespace inkvale {

// The message centre of the back end, registered by the message module. The server keeps the
// read state; nothing is stored here. Callers pass the signed-in user's id as `uid`.
class MessageRepository {
public:
    virtual ~MessageRepository() = default;

    // A failure is the empty page.
    virtual QCoro::Task<MessagePage> fetchMessages(MessageQuery query) = 0;
    virtual QCoro::Task<MessagePage> fetchPrivateConversation(QString peerId, qint64 limit = 50) = 0;
    // A failure is 0.
    virtual QCoro::Task<qint64> fetchUnreadCount(QString uid) = 0;
    // Failures reach the caller.
    virtual QCoro::Task<qint64> fetchUnreadCountByType(MessageType type, QString uid) = 0;
    // True when the server confirmed; a failure is false.
    virtual QCoro::Task<bool> markAsRead(QString id, QString uid) = 0;
    // Always 0; failures are swallowed.
    virtual QCoro::Task<qint64> markAllRead(MessageType type, QString uid) = 0;
    // False without a request when the server lists no conversations.
    virtual QCoro::Task<bool> markConversationRead(QString peerId, QString uid) = 0;
    virtual QCoro::Task<MessageConversationPage> fetchPrivateConversations(qint64 start = 0, qint64 limit = 30) = 0;
    // The stored message; failures reach the caller.
    virtual QCoro::Task<MessageItem> sendPrivateMessage(QString fromId, QString message, QString toId) = 0;
    virtual QCoro::Task<> deleteMessage(QString id) = 0;
};

} // namespace inkvale
