#pragma once

#include <QString>

namespace inkvale {

// One message of the message center. Texts are never null: a missing value is empty.
struct MessageItem {
    QString id;
    // The sender and the recipient.
    QString fromId;
    QString toId;
    // The server's time unit.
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

    bool operator==(const MessageItem &) const = default;
};

} // namespace inkvale
