/*
 * Checks a world entry's trimmed texts against its limits and words a refusal in Chinese; the
 * wording builds on the check, so both name the same broken limit.
 */
#include "features/story/domain/world_entry_validation.h"

#include "features/story/domain/story_text_length.h"
#include "shared/domain/text_rules.h"

namespace inkvale {

std::optional<WorldEntryRefusal> worldEntryRefusal(const QString &title, const QString &content) {
    const QString trimmedTitle = TextRules::trim(title);
    const QString trimmedContent = TextRules::trim(content);
    // Blankness comes first, so an empty title beside an overlong content is reported as blank.
    if (trimmedTitle.isEmpty() || trimmedContent.isEmpty()) return WorldEntryRefusal::blank;
    if (StoryTextLength::count(trimmedTitle) > 20) return WorldEntryRefusal::titleTooLong;
    if (StoryTextLength::count(trimmedContent) > 200) return WorldEntryRefusal::contentTooLong;
    return std::nullopt;
}

std::optional<QString> validateWorldEntry(const QString &title, const QString &content) {
    const std::optional<WorldEntryRefusal> refusal = worldEntryRefusal(title, content);
    if (!refusal) return std::nullopt;
    switch (*refusal) {
    case WorldEntryRefusal::blank: return QStringLiteral("标题和内容不能为空");
    case WorldEntryRefusal::titleTooLong: return QStringLiteral("标题不能超过 20 字");
    // Leaves the switch for the return below it, which gives the function a result on every path.
    case WorldEntryRefusal::contentTooLong: break;
    }
    return QStringLiteral("内容不能超过 200 字");
}

} // namespace inkvale
