#pragma once

#include "shared/data/json_support.h"

#include <QString>

#include <optional>

namespace inkvale {

// How much chapter body the title model gets.
enum class ChapterTitleBodyStrategy { summaryFirst, summaryWithExcerpt, fulltext };

// "summary_first", "summary_with_excerpt", "fulltext".
QString toWire(ChapterTitleBodyStrategy strategy);
// Unknown texts read as summaryFirst.
ChapterTitleBodyStrategy chapterTitleBodyStrategyFromWire(const QString &text);

struct ChapterTitleGenerationPreferencesChanges;

// The author's preferences for generated chapter titles.
struct ChapterTitleGenerationPreferences {
    // In characters (code points).
    qint64 minLength = 2;
    qint64 maxLength = 12;
    bool keepOriginalKeywords = false;
    // "low", "medium" or "high"; any other text is kept as read and behaves as "medium".
    QString spoilerLevel = QStringLiteral("medium");
    ChapterTitleBodyStrategy bodyStrategy = ChapterTitleBodyStrategy::summaryFirst;
    bool includeThemeSummary = true;
    bool includePreviousTitles = true;
    qint64 previousTitleCount = 3;

    // Missing keys take the defaults; then minLength is clamped into 2..12, maxLength into
    // minLength..12 and previousTitleCount into 1..5. A value of the wrong type raises
    // "json_type_error".
    static ChapterTitleGenerationPreferences fromJson(const Json &object);
    Json toJson() const;
    // No clamping: the clamps belong to reading stored preferences only.
    ChapterTitleGenerationPreferences copyWith(const ChapterTitleGenerationPreferencesChanges &changes) const;

    bool operator==(const ChapterTitleGenerationPreferences &) const = default;
};

struct ChapterTitleGenerationPreferencesChanges {
    std::optional<qint64> minLength{};
    std::optional<qint64> maxLength{};
    std::optional<bool> keepOriginalKeywords{};
    std::optional<QString> spoilerLevel{};
    std::optional<ChapterTitleBodyStrategy> bodyStrategy{};
    std::optional<bool> includeThemeSummary{};
    std::optional<bool> includePreviousTitles{};
    std::optional<qint64> previousTitleCount{};
};

} // namespace inkvale
