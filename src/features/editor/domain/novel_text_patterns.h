#pragma once

#include <QString>

class QRegularExpression;

namespace inkvale {

// The recognisers of the novel dialect. Patterns follow script regex rules (the text-rules
// module translates them), match UTF-16 code units and are built once.

// A scene line such as «#客厅，#夜晚»: tags separated by single commas (full-width or ASCII),
// one optional trailing comma; trailing spaces, tabs and U+3000 are ignored.
bool isSceneParagraphText(const QString &text);

// A dialogue line such as «@张三（低声）：“你来了。”», tested on the unchanged text.
bool isDialogueText(const QString &text);

// An inline mention or tag: start of text or one whitespace (group 1), "@" or "#", then the
// name (group 2). Use every non-overlapping match from left to right.
const QRegularExpression &novelMarkerPattern();

// A heading paragraph's prefix: one to six "#" (group 1, its length is the level) and blanks.
const QRegularExpression &novelHeadingPrefixPattern();

} // namespace inkvale
