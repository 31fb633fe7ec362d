#pragma once

#include "features/message/domain/message_event.h"
#include "shared/data/json_support.h"

#include <QMap>
#include <QString>

#include <optional>

namespace inkvale {

// The actor or subject of a message's details. Both texts are trimmed; a party without id and
// name is none.
struct MessageParty {
    QString id;
    QString name;
    QString type;

    // Only a JSON object reads as a party.
    static std::optional<MessageParty> fromJson(const Json &json);

    bool operator==(const MessageParty &) const = default;
};

// Structured details the server attaches to a message.
struct MessagePayload {
    std::optional<MessageParty> actor;
    std::optional<MessageParty> subject;
    // Every "params" entry as text; a null value as the empty text.
    QMap<QString, QString> params;

    static MessagePayload fromJson(const Json &json);
    bool hasContent() const { return actor || subject || !params.isEmpty(); }

    bool operator==(const MessagePayload &) const = default;
};

// One message of the message centre, as the server sent it. Texts are never null: a missing
// value is empty. Who sent a message and where it links are the server's word; the client
// opens only routes it knows (CompositeMessageRouteResolver).
struct MessageItem {
    QString id;
    // A default message is a notification, as an answer without "type" is.
    MessageType type = MessageType::notification;
    MessageEvent event = MessageEvent::message;
    // The sender and the recipient.
    QString fromId;
    QString toId;
    // The server's time unit (milliseconds since the epoch from this client's sends); 0 when
    // missing or not an integer.
    qint64 created = 0;
    QString fromName;
    // The address of the sender's picture.
    QString picture;
    // The body.
    QString message;
    // The source module word, such as "grouparticle".
    QString module;
    // A route path ("/messages/private/<id>"), a target id or a number of points.
    QString refer;
    bool isRead = false;
    std::optional<MessagePayload> payload;

    // Keys are tried in order and the first present, non-null one wins ("_id" before "id",
    // "fromname" before "fromName" before "nickname").
    static MessageItem fromJson(const Json &json);

    MessageItem copyWith(bool read) const;
    // The points of a reward message: the trimmed refer as a whole number of at least 1.
    std::optional<qint64> rewardPoints() const;

    bool operator==(const MessageItem &) const = default;

    // A boolean, a number other than 0, or the text "1" or "true" in any case.
    static bool _parseReadFlag(const Json *value);
    // An object, or a text holding one; anything else (an empty object too) is none.
    static std::optional<MessagePayload> _parsePayload(const Json *value);
};

} // namespace inkvale
