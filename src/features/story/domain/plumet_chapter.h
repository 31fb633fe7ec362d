#pragma once

#include "features/story/domain/plumet_types.h"
#include "shared/data/json_support.h"

#include <QString>

#include <optional>

namespace inkvale {

// The library's view of one chapter.
struct PlumetChapter {
    QString id;
    QString workId;
    qint64 sortOrder = 0;
    QString title;
    PlumetChapterKind kind = PlumetChapterKind::chapter;
    qint64 wordCount = 0;
    // None when the row's summary is empty.
    std::optional<QString> summary;
    qint64 createdAt = 0;
    qint64 updatedAt = 0;

    Json toJson() const;
    // Tolerant: missing members keep their defaults, unknown kinds read as `chapter`.
    static PlumetChapter fromJson(const Json &json);

    bool operator==(const PlumetChapter &) const = default;
};

// A chapter as a document: its id and the content "{}" (bodies are read as Markdown).
struct PlumetDocument {
    QString id;
    QString content = QStringLiteral("{}");

    bool operator==(const PlumetDocument &) const = default;
};

// One history snapshot of a chapter, as listed.
struct ChapterSnapshotVersion {
    QString id;
    QString contentHash;
    // "autosave", "idle_checkpoint", "before_import", "before_restore", ...
    QString reason;
    qint64 createdAt = 0;

    bool operator==(const ChapterSnapshotVersion &) const = default;
};

} // namespace inkvale
