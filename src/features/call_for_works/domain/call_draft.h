#pragma once

#include "shared/data/json_support.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

namespace inkvale {

// The body of a new or edited call.
struct CallDraft {
    QString title;
    QString summary;
    std::optional<QString> content;
    QStringList genres;
    std::optional<qint64> minWordCount;
    std::optional<qint64> maxWordCount;
    std::optional<QString> compensationKind;
    std::optional<QString> contractKind;
    std::optional<QString> extraNote;
    std::optional<QDateTime> deadline;
    // Keys of optional members the author cleared ("content", "deadline", ...): an edit that
    // leaves a member out keeps the stored value, so these are sent as null. Empty when creating.
    QStringList clearedFields;

    // "title", "summary", "content" when set, "genres", then the word counts, kinds, note and
    // deadline each when set, and last the cleared members that are not set, as null.
    Json toJson() const;

    bool operator==(const CallDraft &) const = default;
};

// "2026-03-05T00:00:00.000" for a local value; "…Z" for a UTC value, and for one at an offset
// its UTC instant with "Z".
QString callDeadlineText(const QDateTime &deadline);

} // namespace inkvale
