#pragma once

#include "features/ai/domain/ai_panel_input.h"
#include "features/ai/domain/ai_writing_action_definition.h"
#include "features/editor/domain/editor_state.h"

#include <QString>

#include <optional>

namespace inkvale {

// The outcome of writing an AI result into the editor; `message` is a fixed English text,
// absent when applied.
struct EditorAiApplyResult {
    bool applied = false;
    std::optional<QString> message;

    static EditorAiApplyResult success() { return {true, std::nullopt}; }
    static EditorAiApplyResult failure(const QString &text) { return {false, text}; }
    bool operator==(const EditorAiApplyResult &) const = default;
};

// Where the source of an AI writing action lay when the panel opened, and what the whole
// document looked like then. A result is written only while both still hold, so text typed
// during generation is never overwritten. Offsets are UTF-16 units of a node's plain text.
class EditorAiTextAnchor {
public:
    QString chapterId;
    NodePath path;
    int startOffset = 0;
    int endOffset = 0;
    QString sourceText;
    QString textBefore;
    QString textAfter;
    QString priorParagraphText;
    QString signature;
    AiPanelInputScope scope = AiPanelInputScope::selection;

    // A range for the selection or paragraph scope, or the whole chapter. A selection made
    // backwards is taken in document order.
    static std::optional<EditorAiTextAnchor> capture(const QString &chapterId, const EditorState &state,
                                                     AiPanelInputScope scope);
    // The caret in a childless paragraph with text.
    static std::optional<EditorAiTextAnchor> captureCaret(const QString &chapterId, const EditorState &state);
    // FNV-1a 32 over "path U+0001 text U+0002" of every node with text, in lower-case hex.
    static QString documentSignature(const EditorDocument &document);
    // Non-empty node texts, trimmed, joined by a blank line.
    static QString chapterPlainText(const EditorDocument &document);

    bool isCaret() const { return scope != AiPanelInputScope::chapter && startOffset == endOffset; }
    AiSelectionLocalContext localContext() const;

    // Each checks that the chapter and the document are unchanged and the range or caret
    // still holds its text, then edits in one transaction.
    EditorAiApplyResult apply(const QString &chapterId, EditorState &state, const QString &result) const;
    EditorAiApplyResult insertInline(const QString &chapterId, EditorState &state, const QString &result) const;
    EditorAiApplyResult insertParagraph(const QString &chapterId, EditorState &state, const QString &result) const;

    bool operator==(const EditorAiTextAnchor &) const = default;

private:
    const DocumentNode *_validateCaret(const QString &chapterId, const EditorState &state) const;
};

// An anchor bound to how its result is written, applicable once.
class EditorAiApplyPlan {
public:
    static EditorAiApplyPlan forReplacement(EditorAiTextAnchor anchor);
    static EditorAiApplyPlan forInsertion(EditorAiTextAnchor anchor, AiWritingApplyMode mode);

    const EditorAiTextAnchor &anchor() const { return _anchor; }
    AiWritingApplyMode mode() const { return _mode; }
    bool isApplied() const { return _applying; }

    EditorAiApplyResult applyReplacement(const QString &chapterId, EditorState &state, const QString &result);
    EditorAiApplyResult applyParagraphInsertion(const QString &chapterId, EditorState &state, const QString &result);
    EditorAiApplyResult applyInlineInsertion(const QString &chapterId, EditorState &state, const QString &result);

private:
    EditorAiApplyPlan(EditorAiTextAnchor anchor, AiWritingApplyMode mode) : _anchor(std::move(anchor)), _mode(mode) {}
    EditorAiApplyResult _applyOnce(AiWritingApplyMode wanted, const QString &chapterId, EditorState &state,
                                   const QString &result);

    EditorAiTextAnchor _anchor;
    AiWritingApplyMode _mode;
    bool _applying = false;
};

namespace EditorAiApplyMessages {
inline constexpr QLatin1StringView chapterScope{"Whole-chapter replacement is not format-safe yet."};
inline constexpr QLatin1StringView chapterChanged{"The chapter changed while AI was generating."};
inline constexpr QLatin1StringView sourceMismatch{"The original text no longer matches this AI result."};
inline constexpr QLatin1StringView caretUnsafe{"The captured caret is no longer safe to use."};
inline constexpr QLatin1StringView inlineEmpty{"The reviewed next sentence is empty after normalization."};
inline constexpr QLatin1StringView continuationEmpty{"The reviewed continuation is empty after normalization."};
inline constexpr QLatin1StringView otherMode{"This AI result requires a different editor apply mode."};
inline constexpr QLatin1StringView needsInsertionPlan{
    "This AI result requires an insertion plan, not a replacement."};
inline constexpr QLatin1StringView alreadyApplied{"This reviewed AI result was already applied."};
} // namespace EditorAiApplyMessages

} // namespace inkvale
