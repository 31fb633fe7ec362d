#pragma once

#include "features/editor/domain/editor_document.h"
#include "features/reader/domain/reader_records.h"

#include <QString>

#include <optional>

namespace inkvale {

// Maps between the editor document and the chapter's reader text (the trimmed texts of the
// non-blank blocks in pre-order joined by "\n\n", as `ChapterTextViews::_collectPlainText`
// builds it): the same text and paragraph numbering the reader measures locators, paragraph
// indices and bookmarks in. Offsets inside a block are offsets into its untrimmed text.
class ChapterReaderTextMap {
public:
    // A block and a range in its text; no end for a caret.
    struct BlockRange {
        NodePath path;
        int start = 0;
        std::optional<int> end;

        bool operator==(const BlockRange &) const = default;
    };

    struct ReaderSelectionSource {
        QString text;
        int paragraphIndex = 0;
        int start = 0;
        int end = 0;
    };

    static constexpr int bookmarkQuoteLength = 32;
    static constexpr int bookmarkContextLength = 24;

    // The block holding reader offset `start`; the end cut at that block's end. None when
    // `start` falls on a separator or past the text.
    static std::optional<BlockRange> _findNodeRangeByReaderSourceRange(const EditorDocument &document, qint64 start,
                                                                       qint64 end);
    static std::optional<BlockRange> _findNodeRangeByReaderLocator(const EditorDocument &document,
                                                                   const ReaderTextLocator &locator);
    // The block with that index among the non-blank blocks.
    static std::optional<NodePath> _findNodeByReaderParagraphIndex(const EditorDocument &document, qint64 index);
    // The first block (pre-order) whose text holds the query, case-insensitively; a block's
    // children are searched only when it does not hold it.
    static std::optional<BlockRange> _findNodeTextMatch(const EditorDocument &document, const QString &query);
    // The first non-blank block whose top-level index is at least `firstVisibleIndex`, else
    // the first non-blank block.
    static std::optional<NodePath> _findBookmarkCandidateNode(const EditorDocument &document, int firstVisibleIndex);
    static std::optional<ReaderSelectionSource> _buildReaderSelectionSource(const EditorDocument &document, int start,
                                                                            int end, const NodePath &path);
    // A locator quoting at most 32 units from the caret (moved back to fill 32 near the end),
    // with 24 units of context each side; no cut splits a surrogate pair.
    static std::optional<ReaderTextLocator> _buildBookmarkLocatorForNode(const EditorDocument &document,
                                                                         const NodePath &path, int caret,
                                                                         const QString &chapterId);

    // `at` moved off the middle of a surrogate pair: back when `backward`, else forward.
    static qsizetype surrogateSafeCut(const QString &text, qsizetype at, bool backward);
};

} // namespace inkvale
