#pragma once

#include "shared/data/json_support.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

namespace inkvale {

// One open item of an academy's moderation queue: what it points at, how risky it looks and
// why it is there. Read strictly: texts as sent (never trimmed), and a value of another JSON
// type fails the read with the code "type_error", so one bad item fails the whole list.
struct ModerationItem {
    QString id;
    QString kind;
    QString label;
    QString riskLevel = QStringLiteral("none");
    QStringList reasonCodes;
    QString source;
    std::optional<QString> targetId;
    std::optional<QString> targetCommunityId;
    std::optional<QString> queueStatus;
    // The epoch when absent or unreadable.
    QDateTime createdAt;

    static ModerationItem fromJson(const Json &json);

    bool operator==(const ModerationItem &) const = default;
};

} // namespace inkvale
