#pragma once

#include "features/message/domain/message_item.h"

#include <QList>

namespace inkvale {

// One tile of a message list: a message alone, or a folded group of trend messages about the
// same thing. Never empty; the first message stands for the group.
// The first message is held in place, so a message alone costs no list of its own.
struct MessageAggregate {
    MessageItem first;
    // The group's later messages, in list order.
    QList<MessageItem> rest;

    const MessageItem &representative() const { return first; }
    qsizetype count() const { return 1 + rest.size(); }
    bool isGroup() const { return !rest.isEmpty(); }
    QList<MessageItem> items() const {
        QList<MessageItem> all{first};
        all.append(rest);
        return all;
    }
};

// Folds trend messages of one event about one refer (trimmed) that arrived within 24 hours of
// the group's first message; a blank refer stands alone. Groups keep their first message's
// place, and every later message is compared with that first one, not the latest.
QList<MessageAggregate> aggregateTrend(const QList<MessageItem> &messages);

} // namespace inkvale
