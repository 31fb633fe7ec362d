#pragma once

#include "features/editor/domain/editor_state.h"

#include <QString>
#include <QStringList>

namespace inkvale {

// Whether the punctuation typed at the caret takes its ASCII form: the first character
// before a collapsed caret that is not whitespace is printable ASCII (or below). False at
// the start of a block, after only whitespace, and for a range or no selection.
bool shouldUseHalfWidthPunctuation(const EditorState &state);

// The text a chosen scene tag adds at the caret, given the caret block's type and the text
// before the caret (trailing spaces, tabs and U+3000 only steer the choice).
QString buildSceneInsertionText(bool inSceneBlock, const QString &tag, const QString &textBefore);

// "@name " at the start of a block, " @name " anywhere else.
QString buildCharacterMentionText(bool atParagraphStart, const QString &name);

// A scene tag cannot hold blanks (a scene line would not accept it): each run of whitespace
// becomes "-", the ends are trimmed.
QString sceneTagFromText(const QString &text);

// A collapsed caret at offset 0.
bool isAtParagraphStart(const EditorState &state);

// Inserts the mention text of `name` at a collapsed caret; false when there is none.
bool insertCharacterMention(EditorState &state, const QString &name);

// Inserts the tag at the caret and, when the caret's paragraph then is a scene line, turns
// it into a scene block, as one undo step. In a scene block the blanks right before the
// caret go in the same step, so the line stays a scene line once stored and read back.
// False when nothing was inserted (no caret, a range).
bool insertSceneTag(EditorState &state, const QString &tag);

// Turns the paragraph at a collapsed caret into a scene block when its whole text is a scene
// line; joins the last undo step. False when nothing changed.
bool convertToSceneParagraphIfMatched(EditorState &state);

// The scene tag menu's built-in tags.
class NovelSceneInsertMenu {
public:
    // Twelve times of day: Chinese for "zh", English for every other code.
    static QStringList timePresetsForLanguage(const QString &languageCode);
};

} // namespace inkvale
