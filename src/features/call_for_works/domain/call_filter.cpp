/*
 * Copies a call filter with other genres, and flattens a filter into the key and value pairs of a
 * query.
 */
#include "features/call_for_works/domain/call_filter.h"

namespace inkvale {

CallFilter CallFilter::copyWith(QStringList otherGenres) const {
    // Copying the whole struct first carries over the source, kinds and word counts.
    CallFilter copy = *this;
    copy.genres = std::move(otherGenres);
    return copy;
}

SocialQuery CallFilter::toQueryParameters() const {
    SocialQuery query;
    // Genres "a" and "b" go out as the single entry "a,b".
    if (!genres.isEmpty()) query.append({QStringLiteral("genres"), QVariant(genres.join(QLatin1Char(',')))});
    if (compensationKind) query.append({QStringLiteral("compensationKind"), QVariant(*compensationKind)});
    if (contractKind) query.append({QStringLiteral("contractKind"), QVariant(*contractKind)});
    if (minWordCount) query.append({QStringLiteral("minWordCount"), QVariant(*minWordCount)});
    if (maxWordCount) query.append({QStringLiteral("maxWordCount"), QVariant(*maxWordCount)});
    query.append({QStringLiteral("source"), source ? QVariant(*source) : QVariant()});
    return query;
}

} // namespace inkvale
