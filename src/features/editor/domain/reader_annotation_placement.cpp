/*
 * Maps annotations made on a chapter's text to character ranges inside the editor's blocks. The
 * anchors join the trimmed text of the blocks into one chapter text and remember which stretch
 * each block covers. Placement resolves an annotation's locator in that text, finds the blocks the
 * range touches and converts it to offsets in each block, with the stored paragraph and selection
 * as the fallback. The drawing step then cuts a block's ranges at its run borders. Anchors and
 * document must match, since paths from the one are looked up in the other.
 */
#include "features/editor/domain/reader_annotation_placement.h"

#include "shared/domain/text_rules.h"

#include <algorithm>

namespace inkvale {

ReaderAnnotationChapterAnchors ReaderAnnotationChapterAnchors::build(const EditorDocument &document) {
    ReaderAnnotationChapterAnchors result;
    document.walk([&](const DocumentNode &node, const NodePath &path) {
        if (!node.hasText()) return true;
        const QString text = node.plainText();
        const QString trimmed = TextRules::trim(text);
        // Blocks without text or with only whitespace get no anchor and use up no number, so a
        // paragraph index counts the remaining blocks only.
        if (trimmed.isEmpty()) return true;
        int lead = 0;
        while (lead < text.size() && TextRules::isWhitespace(text.at(lead).unicode())) ++lead;
        // The separator belongs to no anchor: blocks "  Ab" and "Cd" give "Ab", two line feeds,
        // "Cd", with anchors 0 to 2 (lead 2) and 4 to 6 (lead 0).
        if (!result._chapterText.isEmpty()) result._chapterText += QStringLiteral("\n\n");
        const int start = int(result._chapterText.size());
        result._chapterText += trimmed;
        // The index is read before the push, so it equals the position the anchor is about to
        // take, which anchorFor relies on.
        result._byPath.insert(path, int(result._anchors.size()));
        result._anchors.push_back(
            {path, int(result._anchors.size()), start, start + int(trimmed.size()), lead});
        return true;
    });
    return result;
}

std::optional<ReaderAnnotationParagraphAnchor> ReaderAnnotationChapterAnchors::anchorFor(const NodePath &path) const {
    const auto found = _byPath.constFind(path);
    if (found == _byPath.cend()) return std::nullopt;
    return _anchors[size_t(*found)];
}

QList<ReaderAnnotationParagraphAnchor> ReaderAnnotationChapterAnchors::overlapping(qint64 start, qint64 end) const {
    QList<ReaderAnnotationParagraphAnchor> result;
    // Anchors are in text order: the first one that ends after `start` begins the run.
    auto it = std::upper_bound(_anchors.begin(), _anchors.end(), start,
                               [](qint64 value, const ReaderAnnotationParagraphAnchor &anchor) {
                                   // The search needs end offsets in ascending order, which build
                                   // ensures by appending. With anchors 0 to 2 and 4 to 6, the
                                   // range 1 to 5 returns both, and 2 to 4, the separator alone,
                                   // returns none.
                                   return value < anchor.endOffset;
                               });
    for (; it != _anchors.end() && it->startOffset < end; ++it) result.append(*it);
    return result;
}

std::optional<ReaderAnnotationParagraphAnchor> readerAnnotationParagraphAnchorForNode(const EditorDocument &document,
                                                                                      const NodePath &path) {
    // Each call builds the anchors of the whole document; for several paths, build them once and
    // ask anchorFor.
    return ReaderAnnotationChapterAnchors::build(document).anchorFor(path);
}

std::optional<ReaderAnnotationTextRange> ReaderAnnotationTextRange::fromAnnotation(
    const ReaderAnnotationSnapshot &annotation, int index, const ReaderAnnotationParagraphAnchor &anchor,
    int blockLength, const std::optional<ReaderTextRange> &resolved) {
    // Ranges are half open, so one that merely touches the edge of the block's stretch does not
    // count as overlapping.
    if (resolved && resolved->end > anchor.startOffset && resolved->start < anchor.endOffset) {
        const auto local = [&](qint64 value, qint64 low) {
            // Limits the value to this block's stretch, then adds back the leading whitespace that
            // the chapter text lacks: with anchor 4 to 6 and lead 2, the value 5 becomes 5 - 4 + 2
            // = 3.
            const qint64 inBlock =
                std::clamp<qint64>(value, anchor.startOffset, anchor.endOffset) - anchor.startOffset + anchor.leadingOffset;
            return int(std::clamp<qint64>(inBlock, low, blockLength));
        };
        const int start = local(resolved->start, 0);
        // The converted start is the lower bound for the end, so the result cannot be reversed; an
        // empty one falls through to the stored selection.
        const int end = local(resolved->end, start);
        if (start < end) return ReaderAnnotationTextRange{start, end, index, annotation.type};
    }
    const ReaderAnchor &stored = annotation.anchor;
    // The stored selection is used only for the paragraph it was made in. Its offsets are limited
    // to the block's length and taken as they are, without leadingOffset.
    if (stored.paragraphIndex == anchor.paragraphIndex && stored.selectionStart < stored.selectionEnd) {
        const int start = int(std::clamp<qint64>(stored.selectionStart, 0, blockLength));
        const int end = int(std::clamp<qint64>(stored.selectionEnd, start, blockLength));
        if (start < end) return ReaderAnnotationTextRange{start, end, index, annotation.type};
    }
    return std::nullopt;
}

QHash<NodePath, QList<ReaderAnnotationTextRange>> placeReaderAnnotations(
    const QList<ReaderAnnotationSnapshot> &annotations, const ReaderAnnotationChapterAnchors &anchors,
    const EditorDocument &document) {
    QHash<NodePath, QList<ReaderAnnotationTextRange>> placed;
    // Adds at most one range for the given block; a path without a node, or a range that comes out
    // empty, adds nothing.
    const auto place = [&](const ReaderAnnotationSnapshot &annotation, int index,
                           const ReaderAnnotationParagraphAnchor &anchor, const std::optional<ReaderTextRange> &range) {
        const DocumentNode *node = document.nodeAt(anchor.path);
        if (!node) return;
        if (const auto result =
                ReaderAnnotationTextRange::fromAnnotation(annotation, index, anchor, int(node->textLength()), range)) {
            placed[anchor.path].append(*result);
        }
    };
    for (int index = 0; index < annotations.size(); ++index) {
        const ReaderAnnotationSnapshot &annotation = annotations[index];
        if (annotation.anchor.chapterId.isEmpty()) continue;
        std::optional<ReaderTextRange> range;
        if (annotation.anchor.locator) range = annotation.anchor.locator->resolveRangeIn(anchors.chapterText());
        bool indexBlockSeen = false;
        if (range) {
            for (const ReaderAnnotationParagraphAnchor &anchor : anchors.overlapping(range->start, range->end)) {
                // Notes that the stored paragraph has had its turn, since fromAnnotation already
                // tries the stored selection there. Without this flag the fallback below could add
                // the same annotation to that block twice.
                indexBlockSeen = indexBlockSeen || anchor.paragraphIndex == annotation.anchor.paragraphIndex;
                place(annotation, index, anchor, range);
            }
        }
        // The stored paragraph still places the annotation where the locator does not reach.
        const qint64 stored = annotation.anchor.paragraphIndex;
        // The bounds are checked before the cast, as a negative index would turn into a huge one.
        // If the locator reaches only paragraph 4 and the stored index is 2, both blocks can
        // receive the annotation.
        if (!indexBlockSeen && stored >= 0 && stored < qint64(anchors.anchors().size())) {
            place(annotation, index, anchors.anchors()[size_t(stored)], std::nullopt);
        }
    }
    for (auto it = placed.begin(); it != placed.end(); ++it) {
        // On equal starts the order of the annotation list is kept, and that decides which of two
        // overlapping ranges is drawn.
        std::stable_sort(it->begin(), it->end(), [](const ReaderAnnotationTextRange &a, const ReaderAnnotationTextRange &b) {
            return a.start < b.start;
        });
    }
    return placed;
}

QList<ReaderAnnotationTextRange> decorateTextSpanWithReaderAnnotations(const QList<ReaderAnnotationTextRange> &ranges,
                                                                       const DocumentNode &node) {
    QList<ReaderAnnotationTextRange> drawn;
    if (ranges.isEmpty() || !node.delta || node.delta->isEmpty()) return drawn;
    int a = 0;
    for (const TextInsert &insert : node.delta->inserts()) {
        const int b = a + int(insert.text.size());
        int p = a;
        for (const ReaderAnnotationTextRange &range : ranges) {
            const int s = std::clamp(range.start, a, b);
            const int e = std::clamp(range.end, a, b);
            // `p` is the end of the last piece drawn in this run; a range that starts before it is
            // skipped for this run only. With runs 0 to 10 and 10 to 20 and ranges 2 to 8 and 5 to
            // 15, the first run draws 2 to 8 and the second draws 10 to 15.
            if (s >= e || s < p) continue;
            // The copy keeps the range's other fields, so each piece still carries its
            // annotation's index and type.
            ReaderAnnotationTextRange piece = range;
            piece.start = s;
            piece.end = e;
            drawn.append(piece);
            p = e;
        }
        a = b;
    }
    return drawn;
}

// Joins the listed fields of every annotation in list order, so a changed order gives another
// signature just as a changed body does. A missing highlight colour counts as empty text.
QString buildEditorAnnotationRenderSignature(const QList<ReaderAnnotationSnapshot> &annotations) {
    if (annotations.isEmpty()) return QStringLiteral("none");
    QStringList entries;
    entries.reserve(annotations.size());
    for (const ReaderAnnotationSnapshot &annotation : annotations) {
        entries << QStringList{annotation.id,
                               toWire(annotation.type),
                               QString::number(annotation.updatedAt),
                               annotation.anchor.chapterId,
                               QString::number(annotation.anchor.paragraphIndex),
                               QString::number(annotation.anchor.selectionStart),
                               QString::number(annotation.anchor.selectionEnd),
                               annotation.body,
                               annotation.selectedText,
                               annotation.highlightColor.value_or(QString())}
                       .join(QLatin1Char('|'));
    }
    return entries.join(QStringLiteral("||"));
}

} // namespace inkvale
