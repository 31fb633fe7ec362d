#pragma once

#include "features/story/domain/story_enumerations.h"

#include <QString>

#include <optional>

namespace inkvale {

// Whether a chapter analysis matches a chapter's current text.
struct ChapterAnalysisStatusSnapshot {
    QString chapterId;
    // `analyzing` only while a runner of this process holds the chapter under analysis.
    ChapterAnalysisState state = ChapterAnalysisState::unanalyzed;
    // The chapter's word count when the status was read.
    qint64 wordCount = 0;
    // For `analyzed`: the newest analysis suggestion of the current text.
    std::optional<QString> matchedSuggestionId;

    bool operator==(const ChapterAnalysisStatusSnapshot &) const = default;
};

} // namespace inkvale
