#pragma once

#include <QString>

#include <optional>

namespace inkvale {

enum class WorldEntryRefusal { blank, titleTooLong, contentTooLong };

// The limits of a world entry (a "world_rule" block): neither text blank, the trimmed title
// at most 20 and the trimmed content at most 200 length units (StoryTextLength). Nothing
// when both pass, else the first limit broken, checked in that order.
std::optional<WorldEntryRefusal> worldEntryRefusal(const QString &title, const QString &content);

// The same as the text the stores keep with a refused change (always in Chinese, as stored
// records carry it); screens name a refusal through the message tables instead.
std::optional<QString> validateWorldEntry(const QString &title, const QString &content);

} // namespace inkvale
