/*
 * Keeps two source types out of cloud backup; any other text, even empty, passes.
 */
#include "data/database/story_work_source_types.h"

namespace inkvale {

bool isCloudBackupEligibleSourceType(const QString &sourceType) {
    return sourceType != StoryWorkSourceTypes::modelEssay && sourceType != StoryWorkSourceTypes::seed;
}

} // namespace inkvale
