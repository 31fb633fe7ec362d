#pragma once

#include <QString>

namespace inkvale {

// Where a work came from (`source_type` of story_works).
struct StoryWorkSourceTypes {
    // Written by the author; the column default.
    static constexpr QLatin1StringView user{"user"};
    // A work of the developer seed data.
    static constexpr QLatin1StringView seed{"seed"};
    // A sample work shipped with the application.
    static constexpr QLatin1StringView modelEssay{"model_essay"};
};

// Where a work stands (`status` of story_works). A work is active unless archived or trashed.
struct StoryWorkStatuses {
    static constexpr QLatin1StringView draft{"draft"};
    static constexpr QLatin1StringView archived{"archived"};
    static constexpr QLatin1StringView trash{"trash"};
};

// Cloud backup takes every work except sample works and seed works.
bool isCloudBackupEligibleSourceType(const QString &sourceType);

} // namespace inkvale
