#include "features/story/domain/world_entry_validation.h"

#include "features/story/domain/story_text_length.h"
#include "shared/domain/text_rules.h"

namespace inkvale {

std::optional<QString> validateWorldEntry(const QString &title, const QString &content) {
    const QString trimmedTitle = TextRules::trim(title);
    const QString trimmedContent = TextRules::trim(content);
    if (trimmedTitle.isEmpty() || trimmedContent.isEmpty()) {
        return QStringLiteral("标题和内容不能为空");
    }
    if (StoryTextLength::count(trimmedTitle) > 20) {
        return QStringLiteral("标题不能超过 20 字");
    }
    if (StoryTextLength::count(trimmedContent) > 200) {
        return QStringLiteral("内容不能超过 200 字");
    }
    return std::nullopt;
}

} // namespace inkvale
