/*
 * Translates positions between the blocks of an editor document and the single string the reader
 * measures in. The lookups walk the blocks in order, skip blank ones and keep a running offset or
 * count, so a reader position leads to a block and a local range. The other direction rebuilds the
 * reader string around one block, and the bookmark builder cuts its quote, context and hash from
 * that string. Both directions have to trim and separate blocks alike, or stored positions drift.
 */
#include "features/reader/domain/chapter_reader_text_map.h"

#include "features/story/domain/chapter_text_views.h"
#include "shared/domain/text_rules.h"

#include <algorithm>

namespace inkvale {

namespace {

// The number of leading units that trimming drops: an offset in the trimmed text plus this lead is
// the offset in the block's own text. A wholly blank text gives its full size.
int chapterReaderTextLead(const QString &text) {
    int lead = 0;
    while (lead < text.size() && TextRules::isWhitespace(text.at(lead).unicode())) ++lead;
    return lead;
}

} // namespace

qsizetype ChapterReaderTextMap::surrogateSafeCut(const QString &text, qsizetype at, bool backward) {
    // The ends of the text are never inside a pair, and settling them here keeps both character
    // reads below in range. With a pair at units 3 and 4, a cut at 4 becomes 3 going backward and
    // 5 going forward.
    if (at <= 0 || at >= text.size()) return std::clamp<qsizetype>(at, 0, text.size());
    if (text.at(at - 1).isHighSurrogate() && text.at(at).isLowSurrogate()) return backward ? at - 1 : at + 1;
    return at;
}

std::optional<ChapterReaderTextMap::BlockRange> ChapterReaderTextMap::_findNodeRangeByReaderSourceRange(
    const EditorDocument &document, qint64 start, qint64 end) {
    std::optional<BlockRange> result;
    qint64 p = 0;
    bool first = true;
    document.walk([&](const DocumentNode &node, const NodePath &path) {
        if (!node.hasText()) return true;
        const QString text = node.plainText();
        const QString trimmed = TextRules::trim(text);
        if (trimmed.isEmpty()) return true;
        // Two units for the "\n\n" before every non-blank block but the first. Blocks "  Hello"
        // and "World" begin at reader offsets 0 and 7; offsets 5 and 6 belong to neither.
        if (!first) p += 2;
        first = false;
        const qint64 length = trimmed.size();
        if (p <= start && start < p + length) {
            const int lead = chapterReaderTextLead(text);
            // The test above ensures start is below the block's end, so the bounds are in order.
            // With "World" at 7, a range 8 to 20 is cut to 8 to 12 and becomes 1 to 5 in the
            // block. An end before start gives an empty range.
            const qint64 cut = std::clamp(end, start, p + length);
            result = BlockRange{path, int(start - p + lead), int(cut - p + lead)};
            return false;
        }
        p += length;
        return true;
    });
    return result;
}

std::optional<ChapterReaderTextMap::BlockRange> ChapterReaderTextMap::_findNodeRangeByReaderLocator(
    const EditorDocument &document, const ReaderTextLocator &locator) {
    // The locator is resolved against the same joined text that the offset walk below retraces,
    // which is what lets its range be passed on unchanged.
    const std::optional<ReaderTextRange> range =
        locator.resolveRangeIn(ChapterTextViews::_collectPlainText(document));
    if (!range) return std::nullopt;
    return _findNodeRangeByReaderSourceRange(document, range->start, range->end);
}

std::optional<NodePath> ChapterReaderTextMap::_findNodeByReaderParagraphIndex(const EditorDocument &document,
                                                                             qint64 index) {
    if (index < 0) return std::nullopt;
    std::optional<NodePath> result;
    qint64 count = 0;
    document.walk([&](const DocumentNode &node, const NodePath &path) {
        if (!node.hasText() || TextRules::trim(node.plainText()).isEmpty()) return true;
        // Compared before the increment, so index 0 is the first non-blank block. An index past
        // the last one leaves the result empty.
        if (count++ == index) {
            result = path;
            return false;
        }
        return true;
    });
    return result;
}

std::optional<ChapterReaderTextMap::BlockRange> ChapterReaderTextMap::_findNodeTextMatch(const EditorDocument &document,
                                                                                         const QString &query) {
    if (query.isEmpty()) return std::nullopt;
    std::optional<BlockRange> result;
    // A block holding the query ends the search before its children are visited.
    const std::function<bool(const DocumentNode &, const NodePath &)> visit = [&](const DocumentNode &node,
                                                                                   const NodePath &path) {
        if (node.hasText()) {
            // Case-insensitive per code unit, so offsets stay those of the text.
            const qsizetype at = node.plainText().indexOf(query, 0, Qt::CaseInsensitive);
            if (at >= 0) {
                // The search ran on the untrimmed text, so no lead is added here, unlike in the
                // reader offset lookup.
                result = BlockRange{path, int(at), int(at + query.size())};
                return true;
            }
        }
        for (size_t i = 0; i < node.children.size(); ++i) {
            if (visit(node.children[i], NodePaths::child(path, int(i)))) return true;
        }
        return false;
    };
    visit(document.root(), NodePath());
    return result;
}

std::optional<NodePath> ChapterReaderTextMap::_findBookmarkCandidateNode(const EditorDocument &document,
                                                                        int firstVisibleIndex) {
    std::optional<NodePath> first;
    std::optional<NodePath> result;
    document.walk([&](const DocumentNode &node, const NodePath &path) {
        // The root has an empty path and must be passed over before the first path element is read
        // below.
        if (path.isEmpty() || !node.hasText() || TextRules::trim(node.plainText()).isEmpty()) return true;
        if (!first) first = path;
        if (path.first() >= firstVisibleIndex) {
            result = path;
            return false;
        }
        return true;
    });
    // The fallback covers a view scrolled past the last block with text.
    return result ? result : first;
}

// Takes a range in the untrimmed text of the block at the path and returns it in reader offsets,
// together with the whole reader text. The walk goes on after the block is found, because the text
// behind it is needed for a bookmark's suffix and hash.
std::optional<ChapterReaderTextMap::ReaderSelectionSource> ChapterReaderTextMap::_buildReaderSelectionSource(
    const EditorDocument &document, int start, int end, const NodePath &path) {
    ReaderSelectionSource source;
    bool found = false;
    int index = 0;
    document.walk([&](const DocumentNode &node, const NodePath &nodePath) {
        if (!node.hasText()) return true;
        const QString text = node.plainText();
        const QString trimmed = TextRules::trim(text);
        if (trimmed.isEmpty()) return true;
        // Added before the block's base offset is read, so that the base lies after the separator.
        // Only non-blank texts are appended, so an empty string here means that this is the first
        // block.
        if (!source.text.isEmpty()) source.text += QStringLiteral("\n\n");
        if (nodePath == path) {
            const int b = int(source.text.size());
            const int lead = chapterReaderTextLead(text);
            source.paragraphIndex = index;
            // Blanks around the text are not in the reader text: a selection reaching into them
            // (a whole paragraph) stops at the paragraph's own text.
            const int length = int(trimmed.size());
            // For "  Hello " at base 7, selecting 0 to 8 gives 7 to 12: the start clamps from -2
            // to 0 and the end from 6 to 5.
            source.start = b + std::clamp(start - lead, 0, length);
            source.end = b + std::clamp(end - lead, 0, length);
            found = true;
        }
        source.text += trimmed;
        ++index;
        return true;
    });
    // Also the answer when the path names a blank block or one that does not exist.
    if (!found || source.text.isEmpty()) return std::nullopt;
    return source;
}

std::optional<ReaderTextLocator> ChapterReaderTextMap::_buildBookmarkLocatorForNode(const EditorDocument &document,
                                                                                   const NodePath &path, int caret,
                                                                                   const QString &chapterId) {
    const DocumentNode *node = document.nodeAt(path);
    if (!node || !node->hasText()) return std::nullopt;
    const QString text = node->plainText();
    const QString trimmed = TextRules::trim(text);
    if (trimmed.isEmpty()) return std::nullopt;
    const int lead = chapterReaderTextLead(text);
    const int tEnd = lead + int(trimmed.size());
    const int window = std::min(int(trimmed.size()), bookmarkQuoteLength);
    const int c = std::clamp(caret, lead, tEnd);
    // With no lead, 100 units of text and a window of 32, a caret at 10 quotes 10 to 42, while a
    // caret at 90 is pulled back to quote 68 to 100. A text shorter than the window is quoted
    // whole.
    int start = std::min(c, std::max(lead, tEnd - window));
    int end = std::min(tEnd, start + window);
    // Cuts inside a surrogate pair would store half an emoji, which never matches again.
    start = int(surrogateSafeCut(text, start, false));
    end = int(surrogateSafeCut(text, end, true));
    if (start >= end) return std::nullopt;
    // From here on the offsets are those of the reader text, and the quote, context and hash are
    // all taken from that one string so that they agree with each other.
    const std::optional<ReaderSelectionSource> source = _buildReaderSelectionSource(document, start, end, path);
    if (!source) return std::nullopt;
    const QString &reader = source->text;
    const qsizetype s = std::clamp<qsizetype>(source->start, 0, reader.size());
    const qsizetype e = std::clamp<qsizetype>(source->end, s, reader.size());
    // The prefix start moves forward and the suffix end moves back, so a pair on the edge is left
    // out and the context never exceeds its limit.
    const qsizetype prefixStart = surrogateSafeCut(reader, std::max<qsizetype>(0, s - bookmarkContextLength), false);
    const qsizetype suffixEnd = surrogateSafeCut(reader, std::min<qsizetype>(reader.size(), e + bookmarkContextLength), true);
    ReaderTextLocator locator;
    locator.chapterId = chapterId;
    locator.startOffset = s;
    locator.endOffset = e;
    locator.quote = reader.mid(s, e - s);
    locator.prefix = reader.mid(prefixStart, s - prefixStart);
    locator.suffix = reader.mid(e, suffixEnd - e);
    locator.contentHash = readerTextContentHash(reader);
    locator.version = 1;
    return locator;
}

} // namespace inkvale
