#pragma once

#include "shared/data/json_support.h"

#include <QList>
#include <QStringList>
#include <QString>

#include <functional>

namespace inkvale::test {

// The back end's messages, kept as the server's own JSON ("_id", "type", "event", "module",
// "fromid", "toid", "created", "fromname", "picture", "message", "refer", "isread" 0 or 1,
// "payloadJson"). The server decides who sent a message: the sender is the token's user, and
// the name, picture and refer stored with it are the sender's own.
struct FakeMessageModel {
    QList<Json> messages;
    // "/message/conversations" answers 404 while this is false.
    bool conversationsSupported = true;
    // Marking one of these messages read answers 500, as a failing server does.
    QStringList failingReads;
    // What "/push/status" answers a signed-in user.
    Json pushStatus = {{"apnsConfigured", false},
                       {"iosDeviceCount", 0},
                       {"androidSupported", false},
                       {"webPushConfigured", false},
                       {"webSubscriptionCount", 0}};
    // The server's clock for stored messages; the real time when not set.
    std::function<qint64()> now;

    // Stores the message, giving it an "_id" when it has none; returns the stored copy.
    Json add(Json message);
    Json *byId(const QString &id);
    qint64 serverTime();

    // For the demo writer (u-1001): two "favor" messages of 沈砚 (u-1002) and 顾言 on one work an
    // hour apart and a follow (trend); a credit of 50, an approved submission and a notice
    // (system); a conversation with 沈砚 whose latest message is unread.
    void seedDemo(qint64 nowMs);

private:
    int _nextId = 1;
    qint64 _lastTime = 0;
};

} // namespace inkvale::test
