#pragma once

#include "features/editor/domain/document_node.h"

#include <QList>
#include <QString>

#include <optional>

namespace inkvale {

// How a block of the novel dialect reads like a typeset page while it is not being edited.
// Decorations only say how characters are drawn: the text keeps every marker, so offsets in
// the view stay the model's.

// One styled stretch of a block's text, in UTF-16 offsets of its plain text.
struct NovelTextSpan {
    enum class Role {
        // Transparent and almost without width: "#", "@", parentheses, blanks after a name.
        hiddenMarker,
        // A character or tag name: dotted underline in the text colour.
        markerName,
        // The text of a heading after its prefix: bold, enlarged by the level's scale.
        heading,
    };

    int start = 0;
    int end = 0;
    Role role = Role::hiddenMarker;

    bool operator==(const NovelTextSpan &) const = default;
};

struct NovelHeading {
    // 1 to 6.
    int level = 1;
    // The "#" marks and the blanks after them.
    int prefixLength = 0;

    bool operator==(const NovelHeading &) const = default;
};

enum class NovelBlockKind { paragraph, scene, dialogue };

// A paragraph whose first line is "#" to "######", blanks, then text; none otherwise.
std::optional<NovelHeading> resolveNovelHeading(const QString &text);
// 1.5, 1.35, 1.2, 1.1, 1.05, 1.0 for levels 1 to 6 (the level clamped first).
double novelHeadingFontScale(int level);
// The prefix hidden and the rest of a heading's text drawn as heading.
QList<NovelTextSpan> decorateHeadingSpanTree(int textLength, int prefixLength);

// The spans of one run of text, shifted by `base` (the run's offset in its block).
// Mentions and tags: «他看向 @张三 说» reads «他看向张三说» with the name dotted.
QList<NovelTextSpan> buildMentionDecoratedTextSpan(const QString &text, int base = 0);
// Scene tags: «#客厅，#夜晚» reads «客厅，夜晚» with both tags dotted.
QList<NovelTextSpan> buildSceneTagDecoratedTextSpan(const QString &text, int base = 0);
// A dialogue line: «@张三（低声）：“你来了。”» reads «张三低声：“你来了。”».
QList<NovelTextSpan> buildDialogueDecoratedTextSpan(const QString &text, int base = 0);

// Everything a block of that kind draws while not edited: the heading (paragraphs only) and
// the spans of each of its runs, in text order. Spans may nest (a name inside a heading).
struct NovelBlockDecoration {
    std::optional<NovelHeading> heading;
    QList<NovelTextSpan> spans;
};
NovelBlockDecoration decorateNovelBlock(NovelBlockKind kind, const DocumentNode &node);

// The kind that draws a block type; none for types the novel renderers do not draw.
std::optional<NovelBlockKind> novelBlockKindOf(const QString &type);

} // namespace inkvale
