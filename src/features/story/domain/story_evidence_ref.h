#pragma once

#include "features/story/domain/story_enumerations.h"
#include "shared/data/json_support.h"

#include <QString>

namespace inkvale {

// A span of chapter text that backs a suggestion, tied to the text version its offsets
// refer to.
struct StoryEvidenceRef {
    StoryEvidenceKind kind = StoryEvidenceKind::chapterRange;
    // The chapter id.
    QString sourceId;
    // The content hash of the chapter text the offsets refer to.
    QString sourceVersion;
    qint64 startOffset = 0;
    qint64 endOffset = 0;
    // The trimmed quote.
    QString excerptSummary;

    Json toJson() const {
        Json result = Json::object();
        result["kind"] = json::string(toWire(kind));
        result["sourceId"] = json::string(sourceId);
        result["sourceVersion"] = json::string(sourceVersion);
        result["startOffset"] = startOffset;
        result["endOffset"] = endOffset;
        result["excerptSummary"] = json::string(excerptSummary);
        return result;
    }

    bool operator==(const StoryEvidenceRef &) const = default;
};

} // namespace inkvale
