/*
 * Folds a flat list of private messages into one row per peer in a single pass, then fills in the
 * unread counts and sorts. The input may come in any order, because each row is replaced when a
 * newer message turns up.
 */
#include "features/message/domain/private_conversations.h"

#include "shared/domain/text_rules.h"

#include <QHash>

#include <algorithm>

namespace inkvale {

QList<MessageConversation> aggregatePrivateConversations(const QList<MessageItem> &messages, const QString &userId) {
    const QString me = TextRules::trim(userId);
    if (me.isEmpty()) return {};
    QList<MessageConversation> rows;
    // The peer's row, as an index into rows and into unread.
    QHash<QString, qsizetype> rowOf;
    QList<qint64> unread;
    rowOf.reserve(messages.size());
    for (const MessageItem &message : messages) {
        const QString from = TextRules::trim(message.fromId);
        const QString to = TextRules::trim(message.toId);
        const bool inbound = to == me;
        const QString peer = inbound ? from : to;
        // A message from the user to themselves has the user as its peer and gets no row.
        if (peer.isEmpty() || peer == me) continue;
        auto found = rowOf.find(peer);
        const bool known = found != rowOf.end();
        if (!known) {
            found = rowOf.insert(peer, rows.size());
            rows.append(MessageConversation{});
            unread.append(0);
        }
        const qsizetype index = *found;
        // Counted before the age check below, since older messages count too: inbound unread ones
        // at 5 and 7 and an own one at 9 give a row dated 9 with 2 unread.
        if (inbound && !message.isRead) ++unread[index];
        if (known && rows.at(index).created >= message.created) continue;
        MessageConversation &row = rows[index];
        row.id = message.id;
        row.peerId = peer;
        row.peerName = inbound ? message.fromName : QString();
        row.peerAvatarUrl = inbound ? message.picture : QString();
        row.lastMessage = message.message;
        row.created = message.created;
        row.lastFromId = from;
    }
    // Must come before the sort, which breaks the match between the two lists' indexes.
    for (qsizetype index = 0; index < rows.size(); ++index) rows[index].unread = unread.at(index);
    std::stable_sort(rows.begin(), rows.end(),
                     [](const MessageConversation &a, const MessageConversation &b) { return a.created > b.created; });
    return rows;
}

} // namespace inkvale
