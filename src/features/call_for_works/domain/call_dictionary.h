#pragma once

#include "shared/data/json_support.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace inkvale {

struct CallWordCountBucket {
    QString label;
    std::optional<qint64> minWordCount;
    std::optional<qint64> maxWordCount;

    static CallWordCountBucket fromJson(const Json &json);

    bool operator==(const CallWordCountBucket &) const = default;
};

// The vocabulary of the filter bar and the publish form. The kinds are the server's own
// texts, shown and sent as they are.
struct CallDictionary {
    QStringList genres;
    QStringList compensationKinds;
    QStringList contractKinds;
    QList<CallWordCountBucket> wordCountBuckets;

    // From the whole answer; elements of "wordCountBuckets" that are not objects are skipped.
    static CallDictionary fromJson(const Json &json);

    bool operator==(const CallDictionary &) const = default;
};

} // namespace inkvale
