#pragma once

#include <QString>

namespace inkvale {

// The visible reading text of a novel chapter, from Markdown as the novel editor writes it
// (story references, dialogue and scene lines): paragraphs separated by one blank line,
// trimmed. Linear in the length of the text whatever it holds.
QString normalizeReaderMarkdown(const QString &markdown);

// The steps, in the order normalizeReaderMarkdown applies them.

// Each fenced block "```lang\n...\n```" becomes its trimmed body, or nothing when
// _shouldDropFencedBlock says so.
QString _replaceReaderFencedBlocks(const QString &text);
bool _shouldDropFencedBlock(const QString &body, const QString &language);
// At least max(2, n - 1) of its n non-empty lines are metadata lines ("key: value" in lower
// case, "::text", "placeholder").
bool _looksLikeReaderMetadataBlock(const QString &text);
bool _isReaderMetadataLine(const QString &trimmedLine);
// Heading and quote markers at the start of each line. Only blanks within the line are
// taken with a marker, so a heading after a blank line stays a paragraph of its own.
QString _removeReaderLineMarkers(const QString &text);
// Images and links become their text, bold, italic and code lose their markers.
QString _stripReaderInlineMarkers(const QString &text);
bool _shouldKeepVisibleLine(const QString &line);
QString _normalizeReaderVisibleLine(const QString &line);

// "#客厅 #深夜": "#" tokens separated by commas, full-width commas or spaces.
bool _looksLikeSceneParagraph(const QString &line);
QString _normalizeSceneParagraph(const QString &line);
// "@主角 #长安": nothing but references and separators.
bool _looksLikeStoryReferenceOnlyLine(const QString &line);
QString _normalizeReferenceOnlyLine(const QString &line);
QString _normalizeDialogueParagraph(const QString &line);
QString _normalizeInlineStoryReferences(const QString &line);
QString _readerMentionSpacingReplacement(const QString &name, bool leadingSpace);
bool _looksLikeLatinWordMention(const QString &name);

} // namespace inkvale
