#pragma once

#include "features/social_core/domain/social_query.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace inkvale {

// The filter of the call list. The list page that owns it sets the source.
struct CallFilter {
    QStringList genres;
    // "platform" or "aggregated".
    std::optional<QString> source;
    std::optional<QString> compensationKind;
    std::optional<QString> contractKind;
    std::optional<qint64> minWordCount;
    std::optional<qint64> maxWordCount;

    // The same filter with other genres.
    CallFilter copyWith(QStringList otherGenres) const;

    // "genres" (joined with ","), the two kinds and the two word counts, each only when set, then
    // "source" always, null without one (the client leaves null values out).
    SocialQuery toQueryParameters() const;

    bool operator==(const CallFilter &) const = default;
};

} // namespace inkvale
