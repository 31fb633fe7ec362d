#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace inkvale {

// The configuration forms a work's tag list carries beside its free tags, each at most once.
struct WorkConfigTags {
    static constexpr QLatin1StringView typePrefix{"type:"};
    static constexpr QLatin1StringView estimatedWordsPrefix{"estimated_words:"};
    static constexpr QLatin1StringView autoChapterNumbering{"config:auto_chapter_numbering"};
    static constexpr QLatin1StringView chapterNumberStylePrefix{"config:chapter_number_style:"};
};

// The text elements of the JSON array in `tags_json`, in order; anything else gives none.
QStringList decodeWorkTags(const QString &tagsJson);

// The trimmed rest of the first tag that starts with the prefix and leaves a non-empty value.
std::optional<QString> extractTaggedValue(const QStringList &tags, const QString &prefix);

} // namespace inkvale
