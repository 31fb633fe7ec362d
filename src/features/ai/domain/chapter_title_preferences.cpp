/*
 * Converts the chapter title preferences to and from their stored JSON form and applies partial
 * changes to them. Reading clamps the numbers, while writing and copying take the values as they
 * are. A new preference has to be added to reading, writing and copyWith alike, or it is lost in
 * one of them.
 */
#include "features/ai/domain/chapter_title_preferences.h"

#include <algorithm>

namespace inkvale {

QString toWire(ChapterTitleBodyStrategy strategy) {
    switch (strategy) {
    case ChapterTitleBodyStrategy::summaryFirst: return QStringLiteral("summary_first");
    case ChapterTitleBodyStrategy::summaryWithExcerpt: return QStringLiteral("summary_with_excerpt");
    case ChapterTitleBodyStrategy::fulltext: return QStringLiteral("fulltext");
    }
    // Reached only by a value outside the enumerators.
    return {};
}

ChapterTitleBodyStrategy chapterTitleBodyStrategyFromWire(const QString &text) {
    if (text == QLatin1String("summary_with_excerpt")) return ChapterTitleBodyStrategy::summaryWithExcerpt;
    if (text == QLatin1String("fulltext")) return ChapterTitleBodyStrategy::fulltext;
    // An unknown text is not preserved: the next toJson writes it back as "summary_first".
    return ChapterTitleBodyStrategy::summaryFirst;
}

ChapterTitleGenerationPreferences ChapterTitleGenerationPreferences::fromJson(const Json &object) {
    const ChapterTitleGenerationPreferences defaults;
    ChapterTitleGenerationPreferences out;
    // minLength has to be settled first because it is the lower bound for maxLength. Its cap of 12
    // keeps that range valid, as std::clamp requires. A stored pair of 8 and 3 becomes 8 and 8,
    // and 20 and 5 becomes 12 and 12.
    out.minLength = std::clamp<qint64>(json::strictInt(object, "minLength", defaults.minLength), 2, 12);
    out.maxLength = std::clamp<qint64>(json::strictInt(object, "maxLength", defaults.maxLength), out.minLength, 12);
    out.keepOriginalKeywords = json::strictBool(object, "keepOriginalKeywords", defaults.keepOriginalKeywords);
    out.spoilerLevel = json::strictString(object, "spoilerLevel", defaults.spoilerLevel);
    // The default passes through its wire text, so a missing key and a stored value take the same
    // path.
    out.bodyStrategy =
        chapterTitleBodyStrategyFromWire(json::strictString(object, "bodyStrategy", toWire(defaults.bodyStrategy)));
    out.includeThemeSummary = json::strictBool(object, "includeThemeSummary", defaults.includeThemeSummary);
    out.includePreviousTitles = json::strictBool(object, "includePreviousTitles", defaults.includePreviousTitles);
    out.previousTitleCount =
        std::clamp<qint64>(json::strictInt(object, "previousTitleCount", defaults.previousTitleCount), 1, 5);
    return out;
}

Json ChapterTitleGenerationPreferences::toJson() const {
    Json out = Json::object();
    // The keys must match those in fromJson, where a missing key quietly yields the default.
    out["minLength"] = minLength;
    out["maxLength"] = maxLength;
    out["keepOriginalKeywords"] = keepOriginalKeywords;
    out["spoilerLevel"] = json::string(spoilerLevel);
    out["bodyStrategy"] = json::string(toWire(bodyStrategy));
    out["includeThemeSummary"] = includeThemeSummary;
    out["includePreviousTitles"] = includePreviousTitles;
    out["previousTitleCount"] = previousTitleCount;
    return out;
}

ChapterTitleGenerationPreferences
ChapterTitleGenerationPreferences::copyWith(const ChapterTitleGenerationPreferencesChanges &changes) const {
    // An unset optional means "keep", so false or 0 can be set on purpose. The caller must keep
    // minLength at or below maxLength, or no title can pass the parser's length check.
    ChapterTitleGenerationPreferences copy = *this;
    if (changes.minLength) copy.minLength = *changes.minLength;
    if (changes.maxLength) copy.maxLength = *changes.maxLength;
    if (changes.keepOriginalKeywords) copy.keepOriginalKeywords = *changes.keepOriginalKeywords;
    if (changes.spoilerLevel) copy.spoilerLevel = *changes.spoilerLevel;
    if (changes.bodyStrategy) copy.bodyStrategy = *changes.bodyStrategy;
    if (changes.includeThemeSummary) copy.includeThemeSummary = *changes.includeThemeSummary;
    if (changes.includePreviousTitles) copy.includePreviousTitles = *changes.includePreviousTitles;
    if (changes.previousTitleCount) copy.previousTitleCount = *changes.previousTitleCount;
    return copy;
}

} // namespace inkvale
