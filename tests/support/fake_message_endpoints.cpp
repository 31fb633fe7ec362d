/*
 * Plays the message server for tests: a store of messages in wire JSON and the HTTP routes that
 * list, count, mark read, send and delete them. Requests are tied to the token's user first and
 * then checked against one shared message list, where a direct message exists once for both of its
 * parties. Message pages and conversation rows are worked out from that list per request, newest
 * first. Sending goes through serverTime and add, so sent messages get rising times and an id.
 */
#include "fake_back_end.h"

#include "features/message/domain/message_event.h"
#include "shared/domain/text_rules.h"

#include <QDateTime>

#include <algorithm>

namespace inkvale::test {

Json FakeMessageModel::add(Json message) {
    // The counter moves only when an id is generated. A given id is stored unchecked, so keep it
    // out of the "m-1", "m-2" series: byId stops at the first match.
    if (!message.contains("_id")) message["_id"] = json::toStd(QStringLiteral("m-%1").arg(_nextId++));
    messages.append(message);
    return message;
}

// The pointer leads into messages, so edits through it change the stored message. It holds only
// until a message is added or removed. An unknown id gives null.
Json *FakeMessageModel::byId(const QString &id) {
    for (Json &message : messages) {
        if (json::readString(message, "_id") == id) return &message;
    }
    return nullptr;
}

// Each call uses up a time, even when nothing is stored. If the clock says 1000 twice and then
// 990, the results are 1000, 1001 and 1002, so a clock that stands still or runs back still gives
// rising times.
qint64 FakeMessageModel::serverTime() {
    qint64 time = now ? now() : QDateTime::currentMSecsSinceEpoch();
    // Stored messages keep the order they were sent in, even within one millisecond.
    if (time <= _lastTime) time = _lastTime + 1;
    _lastTime = time;
    return time;
}

void FakeMessageModel::seedDemo(qint64 nowMs) {
    constexpr qint64 hour = 3'600'000;
    const auto message = [](const char *type, const char *event, const char *from, const char *fromName, const char *to,
                            qint64 created, const char *text, const char *refer, bool read) {
        return Json{{"type", type},       {"event", event},     {"module", ""},         {"fromid", from},
                    {"toid", to},         {"created", created}, {"fromname", fromName}, {"picture", ""},
                    {"message", text},    {"refer", refer},     {"isread", read ? 1 : 0}};
    };
    // Times are offsets from nowMs, so their order is the same for any start. Five of the messages
    // to u-1001 are unread: two favors, the credit, the approval and the direct message.
    add(message("trend", "favor", "u-1002", "沈砚", "u-1001", nowMs - hour, "赞了你的作品《雾港》", "s-2001", false));
    add(message("trend", "favor", "u-1003", "顾言", "u-1001", nowMs - 2 * hour, "赞了你的作品《雾港》", "s-2001", false));
    add(message("trend", "follow", "u-1002", "沈砚", "u-1001", nowMs - 3 * hour, "关注了你", "u-1002", true));
    add(message("system", "wallet.credit_granted", "", "", "u-1001", nowMs - hour / 2, "积分到账", "50", false));
    Json approved = message("system", "social.submission.approved", "", "", "u-1001", nowMs - 5 * hour,
                            "你的投稿已通过审核：", "w-1", false);
    // The payload is a string that holds JSON, not a nested object. The helper has no parameter
    // for it, so it is set before the message is stored.
    approved["payloadJson"] = R"({"subject":{"id":"w-1","name":"《雾港》","type":"work"}})";
    add(std::move(approved));
    add(message("system", "message", "", "", "u-1001", nowMs - 48 * hour, "欢迎来到砚川，开始写下第一章吧。", "", true));
    add(message("user", "message", "u-1001", "林夕", "u-1002", nowMs - 24 * hour, "你好，最近在写什么？",
                "/messages/private/u-1001", true));
    add(message("user", "message", "u-1002", "沈砚", "u-1001", nowMs - 20 * hour, "在写一部关于海港的长篇，改天给你看看。",
                "/messages/private/u-1002", false));
}

namespace {

using Reply = FakeBackEnd::Reply;

QString fakeQuery(const FakeRequest &request, const char *key) {
    const QStringList values = request.queryValues(QLatin1String(key));
    return values.isEmpty() ? QString() : values.first();
}

bool fakeHasQuery(const FakeRequest &request, const char *key) { return !request.queryValues(QLatin1String(key)).isEmpty(); }

QString fakeText(const Json &message, const char *key) { return json::readString(message, key); }

bool fakeUnread(const Json &message) { return json::readInt(message, "isread") == 0; }

// The signed-in user of the request, after the "uid" check: a "uid" naming anyone else is
// refused, so a client that asks for a former account's messages fails.
std::optional<Reply> fakeMessageUser(FakeBackEnd &backEnd, const FakeRequest &request, QString &userId) {
    // A returned reply means the request was refused and userId is untouched; nullopt means go on,
    // with userId set. A request without "uid" passes on the token alone.
    FakeUser *user = backEnd.authenticate(request);
    if (!user) return FakeBackEnd::unauthorized();
    if (fakeHasQuery(request, "uid") && fakeQuery(request, "uid") != user->id) {
        return FakeBackEnd::error(403, QStringLiteral("uid_mismatch"));
    }
    userId = user->id;
    return std::nullopt;
}

bool fakeTypeMatches(const Json &message, const FakeRequest &request) {
    if (!fakeHasQuery(request, "type")) return true;
    // Both sides go through messageTypeFromWire, so different spellings that map to one type count
    // as equal.
    return messageTypeFromWire(fakeText(message, "type")) == messageTypeFromWire(fakeQuery(request, "type"));
}

qint64 fakeNumber(const FakeRequest &request, const char *key, qint64 fallback) {
    bool ok = false;
    const qint64 value = fakeQuery(request, key).toLongLong(&ok);
    return ok ? value : fallback;
}

QList<Json> fakeNewestFirst(QList<Json> list) {
    std::stable_sort(list.begin(), list.end(), [](const Json &a, const Json &b) {
        return json::readInt(a, "created") > json::readInt(b, "created");
    });
    return list;
}

// The total counts the whole list, not the page: 25 rows with start 20 and limit 20 give 5 rows
// and a total of 25. A start past the end gives an empty array.
Json fakePage(const QList<Json> &all, qint64 start, qint64 limit) {
    Json data = Json::array();
    for (qint64 i = std::max<qint64>(0, start); i < all.size() && i < start + limit; ++i) data.push_back(all.at(i));
    return {{"data", data}, {"total", all.size()}};
}

// One route does four jobs, picked by query and tried in this order: unread=1 counts, id with
// read=1 marks one, allread=1 marks many, and the rest lists. The first match wins, so a request
// with both unread=1 and allread=1 marks nothing.
Reply fakeMessageGet(FakeBackEnd &backEnd, FakeMessageModel &model, const FakeRequest &request) {
    QString me;
    if (auto refused = fakeMessageUser(backEnd, request, me)) return *refused;
    if (fakeQuery(request, "unread") == QLatin1String("1")) {
        qint64 total = 0;
        for (const Json &message : model.messages) {
            if (fakeText(message, "toid") == me && fakeUnread(message) && fakeTypeMatches(message, request)) ++total;
        }
        return FakeBackEnd::json({{"total", total}});
    }
    if (fakeHasQuery(request, "id") && fakeQuery(request, "read") == QLatin1String("1")) {
        // Checked before the lookup, so a listed id fails even when no such message exists, and
        // isread stays as it was.
        if (model.failingReads.contains(fakeQuery(request, "id"))) return FakeBackEnd::error(500, QStringLiteral("server_error"));
        Json *message = model.byId(fakeQuery(request, "id"));
        if (!message) return FakeBackEnd::error(404, QStringLiteral("not_found"));
        if (fakeText(*message, "toid") != me) return FakeBackEnd::error(403, QStringLiteral("forbidden"));
        (*message)["isread"] = 1;
        return FakeBackEnd::json({{"ok", true}});
    }
    // The query's "toid" is the other party, not the recipient: marking all read compares it with
    // the sender, and listing compares it with whichever side is not the caller.
    const QString peer = fakeQuery(request, "toid");
    if (fakeQuery(request, "allread") == QLatin1String("1")) {
        for (Json &message : model.messages) {
            if (fakeText(message, "toid") != me || !fakeTypeMatches(message, request)) continue;
            if (!peer.isEmpty() && fakeText(message, "fromid") != peer) continue;
            message["isread"] = 1;
        }
        return FakeBackEnd::json({{"ok", true}});
    }
    QList<Json> matching;
    for (const Json &message : model.messages) {
        const QString from = fakeText(message, "fromid");
        const QString to = fakeText(message, "toid");
        if (!fakeTypeMatches(message, request)) continue;
        const bool direct = messageTypeFromWire(fakeText(message, "type")) == MessageType::private_;
        if (peer.isEmpty()) {
            // Activity and notices are what the user received; direct messages go both ways.
            if (to != me && !(direct && from == me)) continue;
        } else {
            // A conversation holds both directions.
            if (from != me && to != me) continue;
            // For u-1001 with peer u-1002, a sent message is matched by its "toid" and a received
            // one by its "fromid". Unless the query has a type, trend messages from that peer
            // match as well.
            if ((from == me ? to : from) != peer) continue;
        }
        matching.append(message);
    }
    return FakeBackEnd::json(fakePage(fakeNewestFirst(matching), fakeNumber(request, "start", 0), fakeNumber(request, "limit", 20)));
}

Reply fakeConversations(FakeBackEnd &backEnd, FakeMessageModel &model, const FakeRequest &request) {
    QString me;
    if (auto refused = fakeMessageUser(backEnd, request, me)) return *refused;
    if (!model.conversationsSupported) return FakeBackEnd::error(404, QStringLiteral("not_found"));
    QList<Json> rows;
    // Going newest first makes the first message met for a peer the latest. It supplies the row's
    // text, time and last sender, later ones for that peer are skipped, and the rows come out
    // newest first too.
    for (const Json &message : fakeNewestFirst(model.messages)) {
        if (messageTypeFromWire(fakeText(message, "type")) != MessageType::private_) continue;
        const QString from = fakeText(message, "fromid");
        const QString to = fakeText(message, "toid");
        if (from != me && to != me) continue;
        const QString peer = from == me ? to : from;
        if (peer == me) continue;
        const bool known = std::any_of(rows.begin(), rows.end(), [&peer](const Json &row) { return fakeText(row, "peerid") == peer; });
        if (known) continue;
        // Unread is counted over the whole store, and only for direct messages the peer sent to
        // the caller. In the demo data u-1001 has one row, for u-1002, with one unread.
        qint64 unread = 0;
        for (const Json &other : model.messages) {
            if (fakeText(other, "toid") == me && fakeText(other, "fromid") == peer && fakeUnread(other) &&
                messageTypeFromWire(fakeText(other, "type")) == MessageType::private_) {
                ++unread;
            }
        }
        // A peer without an account still gets a row, with an empty name and picture.
        const FakeUser *account = backEnd.accounts().userById(peer);
        rows.append(Json{{"id", json::toStd(peer)},
                     {"peerid", json::toStd(peer)},
                     {"peername", json::toStd(account ? account->nickname : QString())},
                     {"peerpicture", json::toStd(account ? account->avatarUrl : QString())},
                     {"message", message.value("message", "")},
                     {"created", message.value("created", qint64(0))},
                     {"lastfromid", json::toStd(from)},
                     {"unread", unread}});
    }
    return FakeBackEnd::json(fakePage(rows, fakeNumber(request, "start", 0), fakeNumber(request, "limit", 30)));
}

Reply fakeMessagePost(FakeBackEnd &backEnd, FakeMessageModel &model, const FakeRequest &request) {
    FakeUser *sender = backEnd.authenticate(request);
    if (!sender) return FakeBackEnd::unauthorized();
    // The sender is the token's user; a body naming another is refused, never stored.
    if (const auto claimed = request.text("fromid"); claimed && *claimed != sender->id) {
        return FakeBackEnd::error(403, QStringLiteral("sender_mismatch"));
    }
    const QString recipientId = request.text("toid").value_or(QString());
    // The recipient is checked before the text, so a request wrong in both gets 404.
    if (!backEnd.accounts().userById(recipientId)) return FakeBackEnd::error(404, QStringLiteral("recipient_not_found"));
    const QString text = request.text("message").value_or(QString());
    if (TextRules::isBlank(text) || TextRules::graphemeCount(text) > 1000) {
        return FakeBackEnd::error(400, QStringLiteral("message_invalid"));
    }
    // Built only after the checks, so a refused post uses up no server time. The refer leads to
    // the conversation as the recipient sees it: u-1001 writing to u-1002 stores
    // "/messages/private/u-1001".
    Json stored = {{"type", "user"},
                   {"event", "message"},
                   {"module", ""},
                   {"fromid", json::toStd(sender->id)},
                   {"toid", json::toStd(recipientId)},
                   {"created", model.serverTime()},
                   {"fromname", json::toStd(sender->nickname)},
                   {"picture", json::toStd(sender->avatarUrl)},
                   {"message", json::toStd(text)},
                   {"refer", json::toStd(QStringLiteral("/messages/private/") + sender->id)},
                   {"isread", 0}};
    return FakeBackEnd::json(model.add(std::move(stored)));
}

Reply fakeMessageDelete(FakeBackEnd &backEnd, FakeMessageModel &model, const FakeRequest &request) {
    FakeUser *user = backEnd.authenticate(request);
    if (!user) return FakeBackEnd::unauthorized();
    const QString id = request.params.value(QStringLiteral("id"));
    for (qsizetype i = 0; i < model.messages.size(); ++i) {
        const Json &message = model.messages.at(i);
        if (fakeText(message, "_id") != id) continue;
        // Either party may delete, and since the store holds one copy, the message goes away for
        // both.
        if (fakeText(message, "fromid") != user->id && fakeText(message, "toid") != user->id) {
            return FakeBackEnd::error(403, QStringLiteral("forbidden"));
        }
        // The message reference points into the list and must not be used after this removal.
        model.messages.removeAt(i);
        return FakeBackEnd::json({{"ok", true}});
    }
    return FakeBackEnd::error(404, QStringLiteral("not_found"));
}

} // namespace

void installFakeMessageEndpoints(FakeBackEnd &backEnd, FakeMessageModel &model) {
    // The handlers copy these pointers, so backEnd and model must outlive the last request.
    FakeBackEnd *server = &backEnd;
    FakeMessageModel *messages = &model;
    backEnd.handle(QStringLiteral("GET"), QStringLiteral("/message"),
                   [server, messages](FakeRequest &request) { return fakeMessageGet(*server, *messages, request); });
    backEnd.handle(QStringLiteral("GET"), QStringLiteral("/message/conversations"),
                   [server, messages](FakeRequest &request) { return fakeConversations(*server, *messages, request); });
    backEnd.handle(QStringLiteral("POST"), QStringLiteral("/message"),
                   [server, messages](FakeRequest &request) { return fakeMessagePost(*server, *messages, request); });
    backEnd.handle(QStringLiteral("DELETE"), QStringLiteral("/message/{id}"),
                   [server, messages](FakeRequest &request) { return fakeMessageDelete(*server, *messages, request); });
    backEnd.handle(QStringLiteral("GET"), QStringLiteral("/push/status"), [server, messages](FakeRequest &request) {
        if (!server->authenticate(request)) return FakeBackEnd::unauthorized();
        // Read at request time, so a test can change pushStatus after installation.
        return FakeBackEnd::json(messages->pushStatus);
    });
}

} // namespace inkvale::test
