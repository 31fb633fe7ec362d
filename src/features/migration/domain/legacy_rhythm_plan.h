#pragma once

#include "features/migration/domain/legacy_import_plan.h"

#include <optional>
#include <vector>

namespace inkvale {

// One regular chapter of an imported work as the outline sees it.
struct LegacyRhythmChapterInput {
    // Sort order + 1.
    qint64 storageNumber = 0;
    qint64 displayNumber = 0;
    // UTF-16 units left once fenced blocks and white space are removed.
    qint64 wordCount = 0;
    std::optional<QString> volumeTitle;
    std::optional<QString> volumeSummary;

    bool operator==(const LegacyRhythmChapterInput &) const = default;
};

struct LegacyRhythmBeatPlan {
    QString title;
    QString summary;
    qint64 startChapter = 0;
    qint64 endChapter = 0;

    bool operator==(const LegacyRhythmBeatPlan &) const = default;
};

struct LegacyRhythmStagePlan {
    QString title;
    QString summary;
    qint64 startChapter = 0;
    qint64 endChapter = 0;
    std::vector<LegacyRhythmBeatPlan> beats;

    bool operator==(const LegacyRhythmStagePlan &) const = default;
};

// The regular chapters of one work's chapter plans, in plan order.
std::vector<LegacyRhythmChapterInput> legacyRhythmChaptersFrom(const std::vector<LegacyChapterImportPlan> &chapters);

// One stage per run of chapters of one legacy volume, cut into beats of at most five
// chapters; none when no chapter has a volume title.
std::vector<LegacyRhythmStagePlan> buildLegacyRhythmPlan(const std::vector<LegacyRhythmChapterInput> &chapters);

} // namespace inkvale
