#pragma once

#include "features/reader/domain/reader_records.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace inkvale {

enum class ReaderDocumentBlockType { paragraph, heading, blockquote, orderedListItem, unorderedListItem, image, divider };

// One block of a document chapter's Markdown.
struct ReaderDocumentBlock {
    ReaderDocumentBlockType type = ReaderDocumentBlockType::paragraph;
    // Inline Markdown stripped; an image's alt text; empty for a divider.
    QString text;
    // Headings: the number of "#" signs, 1 to 6.
    std::optional<int> level;
    // Ordered list items: the number before the dot, when it parses.
    std::optional<qint64> ordinal;
    // Images: the target between the parentheses, trimmed.
    std::optional<QString> imagePath;

    bool operator==(const ReaderDocumentBlock &) const = default;
};

// A chapter as the reader lays it out and addresses it: every reader position is an offset
// into `sourceText`, the visible paragraphs joined with "\n\n".
struct ReaderResolvedChapterContent {
    // Each trimmed; never empty.
    QStringList paragraphs;
    QString sourceText;
    // Present for the document profile, absent for novels.
    std::optional<QList<ReaderDocumentBlock>> documentBlocks;

    bool operator==(const ReaderResolvedChapterContent &) const = default;
};

// The chapter's content must be loaded. Document books take the document route, every other
// profile the novel route.
ReaderResolvedChapterContent resolveReaderChapterContent(const ReaderChapterSnapshot &chapter, ReaderProfile profile);

QString buildReaderChapterSourceText(const QStringList &paragraphs);
// Where each paragraph starts in the source text: the sum of (trimmed length + 2) before it.
QList<qint64> _resolveReaderParagraphSourceStarts(const QStringList &paragraphs);

ReaderResolvedChapterContent _resolveNovelChapterContent(const ReaderChapterSnapshot &chapter);
ReaderResolvedChapterContent _resolveDocumentChapterContent(const ReaderChapterSnapshot &chapter);
QStringList _splitChapterIntoParagraphs(const ReaderChapterSnapshot &chapter);
// What a block adds to the visible paragraphs: images and dividers add nothing, so an
// image's alt text never shifts the positions of the text around it.
QString _buildDocumentVisibleText(const ReaderDocumentBlock &block);

// A line-by-line reader of a small Markdown subset: images, dividers, headings, quotes,
// ordered and unordered list items, and paragraphs of consecutive lines.
QList<ReaderDocumentBlock> parseReaderDocumentBlocks(const QString &markdown);
// Images and links become their text, bold, italic and code lose their markers; trimmed.
QString _stripCommonInlineMarkdown(const QString &text);

} // namespace inkvale
