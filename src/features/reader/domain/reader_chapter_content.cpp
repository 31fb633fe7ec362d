/*
 * Turns a chapter's raw content into the paragraphs and joined source text that the reader shows
 * and measures. The profile picks the path: novels are split at blank lines, while documents are
 * parsed line by line into typed blocks whose visible texts become the paragraphs. Both paths end
 * in the same builder, which joins the paragraphs with "\n\n", so offsets mean the same thing in
 * either profile. Chapters without content fall back to their title.
 */
#include "features/reader/domain/reader_chapter_content.h"

#include "features/reader/domain/reader_markdown_normalizer.h"
#include "features/reader/domain/reader_text_patterns.h"
#include "shared/domain/text_rules.h"

namespace inkvale {

namespace {

QString unifyLineBreaks(const QString &text) {
    QString out = text;
    // The pair goes first: replacing lone "\r" before it would turn each "\r\n" into two line
    // feeds and so into a paragraph break.
    out.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    out.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return out;
}

ReaderResolvedChapterContent contentOf(QStringList paragraphs,
                                       std::optional<QList<ReaderDocumentBlock>> blocks = std::nullopt) {
    ReaderResolvedChapterContent content;
    // Has to be built before the paragraphs are moved away on the next line.
    content.sourceText = buildReaderChapterSourceText(paragraphs);
    content.paragraphs = std::move(paragraphs);
    content.documentBlocks = std::move(blocks);
    return content;
}

ReaderDocumentBlock blockOf(ReaderDocumentBlockType type, QString text) {
    ReaderDocumentBlock block;
    block.type = type;
    block.text = std::move(text);
    return block;
}

} // namespace

QString buildReaderChapterSourceText(const QStringList &paragraphs) { return paragraphs.join(QStringLiteral("\n\n")); }

QList<qint64> _resolveReaderParagraphSourceStarts(const QStringList &paragraphs) {
    QList<qint64> starts;
    starts.reserve(paragraphs.size());
    qint64 offset = 0;
    for (const QString &paragraph : paragraphs) {
        starts << offset;
        // Trimmed length plus 2 for the separator: "Hello" and "World" start at 0 and 7. An empty
        // paragraph still advances the offset by 2.
        offset += TextRules::trim(paragraph).size() + 2;
    }
    return starts;
}

QStringList _splitChapterIntoParagraphs(const ReaderChapterSnapshot &chapter) {
    const QString text = TextRules::trim(unifyLineBreaks(chapter.content));
    if (text.isEmpty()) return {chapter.title};
    // A run of blank lines is a single break, even with spaces in it. A single line feed is no
    // break: it stays in its piece and becomes a space, so "a\nb" reads "a b".
    static const QRegularExpression breaks = readerPattern(QStringLiteral(R"(\n\s*\n)"));
    static const QRegularExpression lineFeeds = readerPattern(QStringLiteral("\\n+"));
    QStringList paragraphs;
    qsizetype from = 0;
    // Takes the text from the end of the last break up to the given position, so the start may
    // move on only after the call.
    const auto take = [&](qsizetype end) {
        QString piece = text.mid(from, end - from);
        if (piece.contains(QLatin1Char('\n'))) {
            piece = readerReplaceEach(piece, lineFeeds, [](const QRegularExpressionMatch &) { return QStringLiteral(" "); });
        }
        piece = TextRules::trim(piece);
        if (!piece.isEmpty()) paragraphs << piece;
    };
    QRegularExpressionMatchIterator it = breaks.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        take(match.capturedStart());
        from = match.capturedEnd();
    }
    // The text after the last break, or the whole text when there was none.
    take(text.size());
    if (paragraphs.isEmpty()) return {chapter.title};
    return paragraphs;
}

ReaderResolvedChapterContent _resolveNovelChapterContent(const ReaderChapterSnapshot &chapter) {
    return contentOf(_splitChapterIntoParagraphs(chapter));
}

QString _buildDocumentVisibleText(const ReaderDocumentBlock &block) {
    switch (block.type) {
    case ReaderDocumentBlockType::orderedListItem: {
        QStringList parts;
        // A missing or zero ordinal leaves only the text. Ordinal 3 with "Tea" gives "3. Tea", and
        // with no text just "3.".
        if (block.ordinal && *block.ordinal > 0) parts << QString::number(*block.ordinal) + QLatin1Char('.');
        const QString text = TextRules::trim(block.text);
        if (!text.isEmpty()) parts << text;
        return TextRules::trim(parts.join(QLatin1Char(' ')));
    }
    // Images add nothing to the source text, so their description can be neither measured nor
    // searched there.
    case ReaderDocumentBlockType::image:
        return {};
    default:
        return TextRules::trim(block.text);
    }
}

ReaderResolvedChapterContent _resolveDocumentChapterContent(const ReaderChapterSnapshot &chapter) {
    QList<ReaderDocumentBlock> blocks = parseReaderDocumentBlocks(chapter.content);
    if (blocks.isEmpty()) {
        // The title serves as both the only paragraph and the only block, so the two views agree.
        return contentOf({chapter.title}, QList<ReaderDocumentBlock>{blockOf(ReaderDocumentBlockType::paragraph, chapter.title)});
    }
    QStringList paragraphs;
    for (const ReaderDocumentBlock &block : blocks) {
        const QString visible = _buildDocumentVisibleText(block);
        // Images and dividers are skipped here but stay in the block list, so a block's index is
        // not always its paragraph's index.
        if (!visible.isEmpty()) paragraphs << visible;
    }
    // Content made of images or dividers alone still yields one paragraph, an empty one, so the
    // list is never empty.
    if (paragraphs.isEmpty()) paragraphs << QString();
    return contentOf(std::move(paragraphs), std::move(blocks));
}

ReaderResolvedChapterContent resolveReaderChapterContent(const ReaderChapterSnapshot &chapter, ReaderProfile profile) {
    return profile == ReaderProfile::document ? _resolveDocumentChapterContent(chapter)
                                              : _resolveNovelChapterContent(chapter);
}

QString _stripCommonInlineMarkdown(const QString &text) { return TextRules::trim(_stripReaderInlineMarkers(text)); }

// Each line is either a block of its own or part of a paragraph. Plain lines gather in a buffer
// until a blank line, a special line or the end closes them into one block.
QList<ReaderDocumentBlock> parseReaderDocumentBlocks(const QString &markdown) {
    static const QRegularExpression image = readerPattern(QStringLiteral(R"(^!\[([^\]]*)\]\(([^)]+)\)$)"));
    // Tried before the bullet pattern, because "* * *" fits that one too and would become a list
    // item with the text "* *".
    static const QRegularExpression divider = readerPattern(QStringLiteral(R"(^(\*\s*\*\s*\*|-{3,}|_{3,})$)"));
    static const QRegularExpression heading = readerPattern(QStringLiteral(R"(^(#{1,6})\s+(.*)$)"));
    static const QRegularExpression quote = readerPattern(QStringLiteral(R"(^>\s?(.*)$)"));
    static const QRegularExpression ordered = readerPattern(QStringLiteral(R"(^(\d+)\.\s+(.*)$)"));
    static const QRegularExpression unordered = readerPattern(QStringLiteral(R"(^[-*+]\s+(.*)$)"));

    QList<ReaderDocumentBlock> blocks;
    QStringList buffer;
    const auto flush = [&] {
        if (buffer.isEmpty()) return;
        const QString joined = TextRules::trim(buffer.join(QLatin1Char(' ')));
        buffer.clear();
        // Inline markers are stripped after the lines are joined, so markup that opens on one line
        // and closes on the next is seen whole.
        if (!joined.isEmpty()) blocks << blockOf(ReaderDocumentBlockType::paragraph, _stripCommonInlineMarkdown(joined));
    };
    const auto stripped = [](const QRegularExpressionMatch &match, int group) {
        return _stripCommonInlineMarkdown(TextRules::trim(match.captured(group)));
    };

    for (const QString &raw : unifyLineBreaks(markdown).split(QLatin1Char('\n'))) {
        const QString line = TextRules::trim(raw);
        if (line.isEmpty()) {
            flush();
            continue;
        }
        QRegularExpressionMatch match;
        // The match is assigned inside each condition so that its captures are at hand in the
        // branch. Every branch flushes first, which keeps the paragraph text above the line ahead
        // of the new block.
        if ((match = image.match(line)).hasMatch()) {
            flush();
            ReaderDocumentBlock block = blockOf(ReaderDocumentBlockType::image, TextRules::trim(match.captured(1)));
            block.imagePath = TextRules::trim(match.captured(2));
            blocks << block;
        } else if (divider.match(line).hasMatch()) {
            flush();
            blocks << blockOf(ReaderDocumentBlockType::divider, QString());
        } else if ((match = heading.match(line)).hasMatch()) {
            flush();
            ReaderDocumentBlock block = blockOf(ReaderDocumentBlockType::heading, stripped(match, 2));
            // The level is the number of "#" signs, 1 to 6 by the pattern.
            block.level = int(match.capturedLength(1));
            blocks << block;
        } else if ((match = quote.match(line)).hasMatch()) {
            flush();
            blocks << blockOf(ReaderDocumentBlockType::blockquote, stripped(match, 1));
        } else if ((match = ordered.match(line)).hasMatch()) {
            flush();
            ReaderDocumentBlock block = blockOf(ReaderDocumentBlockType::orderedListItem, stripped(match, 2));
            bool ok = false;
            const qint64 number = match.captured(1).toLongLong(&ok);
            // Digits too many for 64 bits leave the ordinal unset, and the item is kept with its
            // text.
            if (ok) block.ordinal = number;
            blocks << block;
        } else if ((match = unordered.match(line)).hasMatch()) {
            flush();
            blocks << blockOf(ReaderDocumentBlockType::unorderedListItem, stripped(match, 1));
        } else {
            // Near misses end up here as well: "#Title" without a space is plain paragraph text.
            buffer << line;
        }
    }
    // Closes a paragraph that runs to the end of the content with no blank line after it; without
    // this it would be lost.
    flush();
    return blocks;
}

} // namespace inkvale
