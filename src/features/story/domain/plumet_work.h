#pragma once

#include "features/story/domain/plumet_types.h"
#include "shared/data/json_support.h"

#include <QString>

#include <optional>

namespace inkvale {

// The library's view of one work, as every screen receives it. It carries no status text:
// archived works have `isArchived`, trashed ones a `trashedAt`.
struct PlumetWork {
    QString id;
    QString title;
    QString author;
    // A PlumetGenre storage name; "long-novel" when the row has none.
    QString primaryGenre = QStringLiteral("long-novel");
    qint64 wordCount = 0;
    bool isModelEssay = false;
    // The values of the "type:" and "estimated_words:" tags.
    std::optional<QString> typeTag;
    std::optional<QString> estimatedWords;
    bool autoChapterNumbering = false;
    QString chapterNumberStyle = QStringLiteral("chapter-arabic");
    std::optional<qint64> plannedWordsPerChapter;
    // The cover's thumbnail path; empty when the work has no cover.
    QString coverUri;
    // Only set by screens that show a published copy of a work.
    std::optional<QString> remoteCoverUrl;
    // The two numbers of a chapter progress text ("current of total").
    qint64 chapterCount = 0;
    qint64 currentChapterCount = 0;
    QString summary;
    bool isArchived = false;
    // When it went to the trash (milliseconds), for trashed works only.
    std::optional<qint64> trashedAt;
    qint64 updatedAt = 0;

    Json toJson() const;
    // Tolerant: missing or mistyped members keep their defaults.
    static PlumetWork fromJson(const Json &json);

    bool operator==(const PlumetWork &) const = default;
};

// What a new work starts with. Without an id one is made; a blank author is resolved.
struct PlumetWorkDraft {
    std::optional<QString> id;
    QString title;
    PlumetGenre genre = PlumetGenre::longNovel;
    QString author;
    QString summary;
    QString sourceType = QStringLiteral("user");

    bool operator==(const PlumetWorkDraft &) const = default;
};

} // namespace inkvale
