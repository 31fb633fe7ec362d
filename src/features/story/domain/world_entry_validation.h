#pragma once

#include <QString>

#include <optional>

namespace inkvale {

// The limits of a world entry (a "world_rule" block): neither text blank, the trimmed title
// at most 20 and the trimmed content at most 200 length units (StoryTextLength). Nothing
// when both pass, else the one message to show, checked in that order.
std::optional<QString> validateWorldEntry(const QString &title, const QString &content);

} // namespace inkvale
