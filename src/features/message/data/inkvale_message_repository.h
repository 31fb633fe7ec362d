#pragma once

#include "app/platform/app_clock.h"
#include "features/message/data/message_repository.h"

#include <functional>
#include <memory>
#include <optional>

namespace inkvale {

class InkvaleSocialClient;

// The message calls over the shared back-end client (its time limit, read retries and token
// refresh). Nearly every call is a GET of "/message" told apart by its query keys.
//
// Back-end requirement: the server takes a message's sender from the bearer token, never from
// the body's "fromid", and stores the sender's own name, picture and refer with it; it checks
// every "uid" against the token's user. The client names both only because the protocol asks
// for them; screens trust only what the server stored.
class InkvaleMessageRepository final : public MessageRepository {
public:
    // The id of the session's current identity (signed in or guest), or nothing.
    using IdentityReader = std::function<std::optional<QString>()>;

    InkvaleMessageRepository(std::shared_ptr<InkvaleSocialClient> client, IdentityReader identity = {},
                             std::shared_ptr<AppClock> clock = AppClock::system());

    QCoro::Task<MessagePage> fetchMessages(MessageQuery query) override;
    QCoro::Task<MessagePage> fetchPrivateConversation(QString peerId, qint64 limit = 50) override;
    QCoro::Task<qint64> fetchUnreadCount(QString uid) override;
    QCoro::Task<qint64> fetchUnreadCountByType(MessageType type, QString uid) override;
    QCoro::Task<bool> markAsRead(QString id, QString uid) override;
    QCoro::Task<qint64> markAllRead(MessageType type, QString uid) override;
    QCoro::Task<bool> markConversationRead(QString peerId, QString uid) override;
    QCoro::Task<MessageConversationPage> fetchPrivateConversations(qint64 start = 0, qint64 limit = 30) override;
    QCoro::Task<MessageItem> sendPrivateMessage(QString fromId, QString message, QString toId) override;
    QCoro::Task<> deleteMessage(QString id) override;

    // Unset until a conversation list was answered (true) or refused with 404, 405 or 501 (false).
    std::optional<bool> conversationReadSupported() const { return *_conversationReadSupported; }

    // "/messages/private/" and the trimmed id: the recipient's resolver opens the conversation.
    static QString _resolvePrivateReferId(const QString &fromId);

private:
    // Adds the session identity's trimmed id as "uid" unless the query names one already.
    SocialQuery _withResolvedUid(SocialQuery query) const;
    QCoro::Task<bool> _supportsConversationRead();

    std::shared_ptr<InkvaleSocialClient> _client;
    IdentityReader _identity;
    std::shared_ptr<AppClock> _clock;
    // Shared with running calls, which may end after the repository.
    std::shared_ptr<std::optional<bool>> _conversationReadSupported = std::make_shared<std::optional<bool>>();
};

} // namespace inkvale
