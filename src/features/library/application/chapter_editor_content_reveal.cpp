/*
 * Moves the editor to a place named by a search hit, a bookmark or a reader annotation, and makes
 * the bookmark data that leads back. A reveal first turns its locator, query or paragraph index
 * into a node path with offsets, then hands these to _revealEditorNodeRange, which scrolls and
 * selects. Bookmarks fall back to a plain block index when their locator cannot be resolved.
 */
#include "features/library/application/chapter_editor_content.h"
#include "features/reader/domain/chapter_reader_text_map.h"
#include "features/story/domain/chapter_text_views.h"
#include "shared/domain/text_rules.h"

#include <climits>
#include <cmath>

namespace inkvale {

// Gives the text a search runs over, or nullopt while the editor is not ready, which a caller can
// thus tell from an empty chapter.
std::optional<QString> ChapterEditorContent::readerSearchSourceText() const {
    if (!_isRevealReady()) return std::nullopt;
    return ChapterTextViews::_collectPlainText(_editorState->document());
}

// Jumps to the block, waits for its layout, then scrolls it into place and selects the range. It
// takes a weak pointer because the editor may close during the wait. It returns nothing, so
// callers cannot see whether a selection was made.
QCoro::Task<> ChapterEditorContent::_revealEditorNodeRange(QPointer<ChapterEditorContent> self, NodePath path,
                                                          int start, std::optional<int> end,
                                                          SelectionUpdateReason reason, QVariantMap extras) {
    if (!self || !self->_isRevealReady()) co_return;
    // Compared after the sleep, as a path found in one chapter means nothing in the next.
    const int generation = self->_generation;
    if (!path.isEmpty() && self->_viewport) self->_viewport->jumpToIndex(path.first());
    // The list lays out the block it jumped to before it is scrolled and selected.
    co_await AppClock::sleep(self->_clock, revealLayoutDelayMs);
    if (!self || !self->_isRevealReady() || self->_generation != generation) co_return;
    if (self->_viewport) self->_viewport->scrollBlockIntoView(path, revealAlignment, revealScrollDurationMs);
    // The document may have changed meanwhile: the offsets are clamped to it now.
    const DocumentNode *node = self->_editorState->document().nodeAt(path);
    if (!node || !node->hasText()) co_return;
    const int length = int(node->textLength());
    // With a length of 10, the range 4 to 20 becomes 4 to 10, while 14 to 20 collapses to a caret
    // at 10. A missing end counts as equal to the start and gives a caret too. The lower bound for
    // the end is the start, so the range cannot run backwards.
    const int from = std::clamp(start, 0, length);
    const int to = std::clamp(end.value_or(from), from, length);
    TextSelection selection = from < to ? TextSelection::inBlock(path, from, to) : TextSelection::caret(path, from);
    // The clamped range may still be refused by the document; the nearest valid caret replaces it,
    // and without one the selection stays unchanged.
    if (!self->_editorState->document().isValidSelection(selection)) {
        const auto caret = self->_editorState->document().nearestValidPosition({path, from});
        if (!caret) co_return;
        selection = TextSelection::collapsed(*caret);
    }
    self->_editorState->updateSelection(selection, reason, extras);
}

// A locator of another chapter is turned down at once. One that no longer resolves here falls back
// to searching for the query. True means that a place was found, not that the selection was
// completed.
QCoro::Task<bool> ChapterEditorContent::revealSearchLocator(ReaderTextLocator locator, QString query) {
    if (!_isRevealReady() || locator.chapterId != _chapterId) co_return false;
    const auto range = ChapterReaderTextMap::_findNodeRangeByReaderLocator(_editorState->document(), locator);
    if (!range) co_return co_await revealSearchQuery(query);
    const QVariantMap extras = SelectionExtras::quiet();
    co_await _revealEditorNodeRange(QPointer<ChapterEditorContent>(this), range->path, range->start, range->end,
                                    SelectionUpdateReason::searchHighlight, extras);
    co_return true;
}

QCoro::Task<bool> ChapterEditorContent::revealSearchQuery(QString query) {
    const QString trimmed = TextRules::trim(query);
    if (!_isRevealReady() || trimmed.isEmpty()) co_return false;
    const auto range = ChapterReaderTextMap::_findNodeTextMatch(_editorState->document(), trimmed);
    if (!range) co_return false;
    const QVariantMap extras = SelectionExtras::quiet();
    co_await _revealEditorNodeRange(QPointer<ChapterEditorContent>(this), range->path, range->start, range->end,
                                    SelectionUpdateReason::searchHighlight, extras);
    co_return true;
}

// Tries the exact text range first. When there is no locator, it belongs to another chapter, or it
// is not found, the stored scroll offset is used.
QCoro::Task<> ChapterEditorContent::revealBookmark(ReaderBookmarkSnapshot bookmark) {
    if (_isRevealReady() && bookmark.locator && bookmark.locator->chapterId == _chapterId) {
        const auto range = ChapterReaderTextMap::_findNodeRangeByReaderLocator(_editorState->document(), *bookmark.locator);
        if (range) {
            const QVariantMap extras;
            co_await _revealEditorNodeRange(QPointer<ChapterEditorContent>(this), range->path, range->start,
                                            range->end, SelectionUpdateReason::uiEvent, extras);
            co_return;
        }
    }
    co_await revealBookmarkScrollOffset(bookmark.scrollOffset);
}

QCoro::Task<> ChapterEditorContent::revealBookmarkScrollOffset(double position) {
    if (!_viewport) co_return;
    // The offset is a block index, not pixels, matching what bookmarkScrollOffset returns: 7.6
    // jumps to block 7, while negative, infinite or NaN values go to block 0.
    const double index = std::isfinite(position) ? std::max(0.0, position) : 0.0;
    _viewport->jumpToIndex(int(std::floor(index)));
    co_await AppClock::sleep(_clock, revealLayoutDelayMs);
}

QCoro::Task<> ChapterEditorContent::revealReaderAnnotation(ReaderAnnotationSnapshot annotation) {
    if (!_isRevealReady() || annotation.chapterId != _chapterId) co_return;
    const EditorDocument &document = _editorState->document();
    std::optional<ChapterReaderTextMap::BlockRange> range;
    if (annotation.anchor.locator) {
        range = ChapterReaderTextMap::_findNodeRangeByReaderLocator(document, *annotation.anchor.locator);
    }
    // Without a usable locator, the paragraph index and selection offsets locate the annotation.
    // If that paragraph is missing as well, nothing moves.
    if (!range) {
        const auto path = ChapterReaderTextMap::_findNodeByReaderParagraphIndex(document, annotation.anchor.paragraphIndex);
        if (!path) co_return;
        const qint64 start = annotation.anchor.selectionStart;
        const qint64 end = annotation.anchor.selectionEnd;
        // The offsets are 64-bit and are limited to the int range before narrowing, since a plain
        // cast could change their sign. An end that is not after the start is dropped, which
        // leaves a caret at the start.
        range = ChapterReaderTextMap::BlockRange{
            *path, int(std::clamp<qint64>(start, 0, INT_MAX)),
            end > start ? std::optional<int>(int(std::min<qint64>(end, INT_MAX))) : std::nullopt};
    }
    const QVariantMap extras;
    co_await _revealEditorNodeRange(QPointer<ChapterEditorContent>(this), range->path, range->start, range->end,
                                    SelectionUpdateReason::uiEvent, extras);
}

double ChapterEditorContent::bookmarkScrollOffset() const {
    if (!_viewport) return 0;
    const std::optional<int> first = _viewport->firstVisibleIndex();
    return first && *first >= 0 ? double(*first) : 0.0;
}

std::optional<ReaderTextLocator> ChapterEditorContent::bookmarkLocator() const {
    if (!_isRevealReady()) return std::nullopt;
    const EditorDocument &document = _editorState->document();
    // The caret is the most precise mark, so it is tried first. Failing that, a candidate node is
    // looked up from the first visible block, with offset 0.
    if (const std::optional<TextSelection> &selection = _editorState->selection()) {
        if (auto locator = ChapterReaderTextMap::_buildBookmarkLocatorForNode(document, selection->start.path,
                                                                             selection->start.offset, _chapterId)) {
            return locator;
        }
    }
    const auto candidate = ChapterReaderTextMap::_findBookmarkCandidateNode(document, int(std::floor(bookmarkScrollOffset())));
    if (!candidate) return std::nullopt;
    return ChapterReaderTextMap::_buildBookmarkLocatorForNode(document, *candidate, 0, _chapterId);
}

} // namespace inkvale
