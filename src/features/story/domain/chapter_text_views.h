#pragma once

#include "features/editor/domain/editor_document.h"
#include "features/editor/domain/editor_profile.h"
#include "features/story/domain/plumet_types.h"

#include <QSet>
#include <QString>

#include <optional>

namespace inkvale {

// The texts the chapter editor derives from a chapter: its plain text (word counts, the
// stored plain text, the fallback when Markdown cannot be written), the reader-facing export
// text, and the clean-up of stored or imported Markdown before it is decoded. Pure functions.
class ChapterTextViews {
public:
    // The trimmed, non-blank texts of every block in pre-order, joined with "\n\n".
    static QString _collectPlainText(const EditorDocument &document);

    // The export text: every block's export line that is not blank, untrimmed, joined with
    // "\n" (mention and tag markers and dialogue stage directions removed).
    static QString _collectPreviewText(const EditorDocument &document);
    static QString _previewParagraphText(const DocumentNode &node);
    static QString _previewNovelPlainText(const QString &text);
    static QString _previewDialoguePlainText(const QString &text);

    // Whose lines reading "placeholder" a text holds: a stored text's are leftovers of older
    // files, an imported text's are the author's own.
    enum class PlaceholderLineOwner { olderFiles, author };

    // Line endings made "\n", lines reading "placeholder" dropped (not inside fenced code) unless
    // they are the author's, a first heading line whose text is one of the candidates removed
    // with the blank lines after it; trimmed.
    static QString _sanitizeEditorMarkdown(const QString &text, const QSet<QString> &chapterTitleCandidates = {},
                                           PlaceholderLineOwner placeholders = PlaceholderLineOwner::olderFiles);

    // Drops a first paragraph (or a first heading line) that equals the chapter summary up to
    // whitespace, unless nothing else would be left. Without a summary, or when it does not
    // match, the text comes back sanitised (no title candidates).
    static QString _stripLeadingChapterSummaryFromMarkdown(const std::optional<QString> &summary, const QString &text);

    // Imported text for the novel profile: sanitised, tabs as two spaces, trailing
    // whitespace removed, every non-blank line a paragraph of its own separated by exactly
    // one blank line; trimmed.
    static QString _preprocessImportContent(const QString &text,
                                            PlaceholderLineOwner placeholders = PlaceholderLineOwner::olderFiles);

    // A book chapter's text as it is stored on import: the author's lines reading "placeholder"
    // are written in the stored escape (for the document profile a character reference outside
    // fenced code), so the first open keeps them. Nothing else changes.
    static QString storedImportedBody(const QString &content, PlumetGenre genre);

    // A document as an editor state takes it: without blocks, one empty paragraph; in the
    // novel profile matching paragraphs become scene and dialogue blocks.
    static EditorDocument _normalizeDocument(EditorDocument document, EditorProfile profile);

    // The text of a body kept as paragraph JSON: a list of paragraphs (texts, or objects
    // with a "text" or "content" text), bare or under "paragraphs", joined with "\n\n". None
    // when the JSON has no such form.
    static std::optional<QString> paragraphJsonPlainText(const QString &json);

    // The first `count` UTF-16 units of the block's plain text (the writing-position anchor),
    // one fewer when the cut would split a surrogate pair.
    static QString anchorOf(const DocumentNode *node, qsizetype count = 80);
};

} // namespace inkvale
