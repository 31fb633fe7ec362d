#pragma once

#include <QString>

namespace inkvale {

// Where a work came from (`source_type` of story_works).
struct StoryWorkSourceTypes {
    // Written by the author; the column default.
    static inline const QString user = QStringLiteral("user");
    // A work of the developer seed data.
    static inline const QString seed = QStringLiteral("seed");
    // A sample work shipped with the application.
    static inline const QString modelEssay = QStringLiteral("model_essay");
};

// Where a work stands (`status` of story_works). A work is active unless archived or trashed.
struct StoryWorkStatuses {
    static inline const QString draft = QStringLiteral("draft");
    static inline const QString archived = QStringLiteral("archived");
    static inline const QString trash = QStringLiteral("trash");
};

// Cloud backup takes every work except sample works and seed works.
bool isCloudBackupEligibleSourceType(const QString &sourceType);

} // namespace inkvale
