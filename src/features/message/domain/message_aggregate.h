#pragma once

#include "features/message/domain/message_item.h"

#include <QList>

namespace inkvale {

// One tile of a message list: a message alone, or a folded group of trend messages about the
// same thing. Never empty; the first message stands for the group.
struct MessageAggregate {
    QList<MessageItem> items;

    const MessageItem &representative() const { return items.first(); }
    qsizetype count() const { return items.size(); }
    bool isGroup() const { return items.size() > 1; }
};

// Folds trend messages of one event about one refer (trimmed) that arrived within 24 hours of
// the group's first message; a blank refer stands alone. Groups keep their first message's
// place, and every later message is compared with that first one, not the latest.
QList<MessageAggregate> aggregateTrend(const QList<MessageItem> &messages);

} // namespace inkvale
