#pragma once

#include "shared/data/json_support.h"

#include <QString>

#include <optional>

namespace inkvale {

// What saveProjection stores. "chapter_context" is the only kind.
struct StoryProjectionDraft {
    QString workId;
    std::optional<QString> chapterId;
    QString kind;
    // Identifies the chapter text the projection was built from.
    QString inputHash;
    Json payload = Json::object();

    bool operator==(const StoryProjectionDraft &) const = default;
};

} // namespace inkvale
