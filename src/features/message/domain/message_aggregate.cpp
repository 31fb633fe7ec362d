#include "features/message/domain/message_aggregate.h"

#include "shared/domain/text_rules.h"

#include <QHash>

#include <cstdlib>

namespace inkvale {

namespace {

constexpr qint64 messageFoldWindowMs = 86'400'000;

} // namespace

QList<MessageAggregate> aggregateTrend(const QList<MessageItem> &messages) {
    QList<MessageAggregate> output;
    output.reserve(messages.size());
    // The key's current group, as an index into the output.
    // Keyed by the event and the trimmed refer.
    QHash<std::pair<int, QString>, qsizetype> current;
    current.reserve(messages.size());
    for (const MessageItem &message : messages) {
        const QString refer = TextRules::trim(message.refer);
        if (refer.isEmpty()) {
            output.append(MessageAggregate{message, {}});
            continue;
        }
        const std::pair<int, QString> key{int(message.event), refer};
        const auto found = current.constFind(key);
        if (found != current.cend()) {
            MessageAggregate &group = output[*found];
            // Subtracting in unsigned arithmetic keeps far-apart stamps from overflowing.
            const quint64 apart = message.created >= group.representative().created
                                      ? quint64(message.created) - quint64(group.representative().created)
                                      : quint64(group.representative().created) - quint64(message.created);
            if (apart <= quint64(messageFoldWindowMs)) {
                group.rest.append(message);
                continue;
            }
        }
        current.insert(key, output.size());
        output.append(MessageAggregate{message, {}});
    }
    return output;
}

} // namespace inkvale
