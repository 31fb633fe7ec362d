#pragma once

#include "shared/data/json_support.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace inkvale {

// An inclusive range of chapter storage numbers (sort order + 1), 1 <= start <= end.
struct RhythmTreeChapterRange {
    qint64 startChapter = 1;
    qint64 endChapter = 1;

    bool operator==(const RhythmTreeChapterRange &) const = default;
};

// What a new block starts with. Payloads are JSON objects, stored compactly.
struct StoryBlockDraft {
    QString workId;
    std::optional<QString> chapterId;
    // "world_rule", "event", "rhythm_minor", ...
    QString kind;
    QString title;
    QString summary;
    Json payload = Json::object();
    // Where the block came from ("manual", "template", "ai_analysis", ...); stored unchecked.
    QString sourceType;
    // "graph:<id>", "suggestion:<id>", ...
    QStringList sourceRefs;
    // The content hash of the chapter text the block was derived from.
    std::optional<QString> sourceHash;

    bool operator==(const StoryBlockDraft &) const = default;
};

} // namespace inkvale
