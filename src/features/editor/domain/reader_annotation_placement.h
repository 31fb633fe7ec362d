#pragma once

#include "features/editor/domain/editor_document.h"
#include "features/reader/domain/reader_records.h"

#include <QHash>
#include <QList>
#include <QString>

#include <optional>
#include <vector>

namespace inkvale {

// Where one block's text lies in the chapter's reader text: the trimmed texts of the
// non-blank blocks in pre-order joined by "\n\n", exactly the text the reader and the editor
// measure locators in.
struct ReaderAnnotationParagraphAnchor {
    NodePath path;
    // Non-blank blocks before this one.
    int paragraphIndex = 0;
    // The block's trimmed text in the chapter text.
    int startOffset = 0;
    int endOffset = 0;
    // Whitespace trimmed from the start of the block's text.
    int leadingOffset = 0;

    bool operator==(const ReaderAnnotationParagraphAnchor &) const = default;
};

// The anchors of every non-blank block of one document revision, built in one walk.
class ReaderAnnotationChapterAnchors {
public:
    static ReaderAnnotationChapterAnchors build(const EditorDocument &document);

    const QString &chapterText() const { return _chapterText; }
    const std::vector<ReaderAnnotationParagraphAnchor> &anchors() const { return _anchors; }
    // None for a blank block or one not in the document.
    std::optional<ReaderAnnotationParagraphAnchor> anchorFor(const NodePath &path) const;
    // The anchors whose trimmed text overlaps [start, end) of the chapter text.
    QList<ReaderAnnotationParagraphAnchor> overlapping(qint64 start, qint64 end) const;

private:
    QString _chapterText;
    std::vector<ReaderAnnotationParagraphAnchor> _anchors;
    QHash<NodePath, int> _byPath;
};

std::optional<ReaderAnnotationParagraphAnchor> readerAnnotationParagraphAnchorForNode(const EditorDocument &document,
                                                                                      const NodePath &path);

// One annotation placed in one block: offsets in the block's (untrimmed) text.
struct ReaderAnnotationTextRange {
    int start = 0;
    int end = 0;
    // Index in the annotation list it came from.
    int annotation = 0;
    ReaderAnnotationType type = ReaderAnnotationType::note;

    bool operator==(const ReaderAnnotationTextRange &) const = default;

    // By the locator's range in the chapter text when it overlaps the block, else by the
    // stored paragraph index and selection; `blockLength` is the block text's length.
    static std::optional<ReaderAnnotationTextRange> fromAnnotation(const ReaderAnnotationSnapshot &annotation,
                                                                   int index,
                                                                   const ReaderAnnotationParagraphAnchor &anchor,
                                                                   int blockLength,
                                                                   const std::optional<ReaderTextRange> &resolved);
};

// Every annotation placed in every block it reaches, each locator resolved once; the ranges
// of a block sorted by start (ties in list order). Annotations without a chapter id are left
// out.
QHash<NodePath, QList<ReaderAnnotationTextRange>> placeReaderAnnotations(
    const QList<ReaderAnnotationSnapshot> &annotations, const ReaderAnnotationChapterAnchors &anchors,
    const EditorDocument &document);

// What is drawn of a block's placed ranges, walking its runs (delta inserts) in order: in a
// run, a range that begins inside the piece drawn last is left out, so no character is drawn
// twice. Each result is one drawn piece.
QList<ReaderAnnotationTextRange> decorateTextSpanWithReaderAnnotations(const QList<ReaderAnnotationTextRange> &ranges,
                                                                       const DocumentNode &node);

// "none", or per annotation its id, type, update time, anchor, body, quote and colour joined
// by "|", entries joined by "||". The locator is not part of it.
QString buildEditorAnnotationRenderSignature(const QList<ReaderAnnotationSnapshot> &annotations);

} // namespace inkvale
