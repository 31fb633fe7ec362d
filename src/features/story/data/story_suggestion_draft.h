#pragma once

#include "shared/data/json_support.h"

#include <QString>

#include <optional>

namespace inkvale {

// What createSuggestion stores. A new suggestion is always "proposed", whatever `status` says.
struct StorySuggestionDraft {
    QString workId;
    std::optional<QString> chapterId;
    // "ai_analyzeChapter", "character_extract", "ai_<function>", ...
    QString kind;
    QString targetType;
    std::optional<QString> targetId;
    Json prompt = Json::object();
    // Its "mode" selects how the suggestion is applied.
    Json payload = Json::object();
    // The content hash of the chapter text the suggestion was derived from.
    std::optional<QString> sourceContentHash;
    QString status = QStringLiteral("proposed");

    bool operator==(const StorySuggestionDraft &) const = default;
};

} // namespace inkvale
