/*
 * Turns text selections, annotation edits and bookmark presses into records in the work's local
 * state repository, and keeps the in-memory lists the reader draws from. A change builds or edits
 * a snapshot, awaits the repository write, loads the whole list again, swaps it in and then emits
 * the signal that makes the page refresh. The host, session, navigator and progress tracker are
 * held by reference, so they must outlive this object. The page fills both lists through the
 * setters when a book opens. The other methods only read: they group and hash annotations for a
 * chapter, or map one back to an offset in its text.
 */
#include "features/reader/presentation/reader_marks.h"

#include "app/platform/app_clock.h"
#include "features/reader/data/reader_local_state_repository.h"
#include "features/reader/domain/reader_chapter_content.h"
#include "features/reader/presentation/reader_annotation_composer_sheet.h"
#include "features/reader/presentation/reader_book_session.h"
#include "features/reader/presentation/reader_colors.h"
#include "features/reader/presentation/reader_navigator.h"
#include "features/reader/presentation/reader_line_selection.h"
#include "features/reader/presentation/reader_progress_tracker.h"
#include "shared/domain/text_rules.h"

#include <QHashFunctions>
#include <QWidget>

#include <algorithm>

namespace inkvale {

namespace {

// The action "foreshadow" is stored as an underline. Any string that is not matched here becomes a
// note, so a new action needs its own line to get another type.
ReaderAnnotationType readerMarkTypeForAction(const QString &action) {
    if (action == QStringLiteral("highlight")) return ReaderAnnotationType::highlight;
    if (action == QStringLiteral("thought")) return ReaderAnnotationType::thought;
    if (action == QStringLiteral("foreshadow")) return ReaderAnnotationType::underline;
    return ReaderAnnotationType::note;
}

// The return after the switch repeats the note colour, so a value outside the four cases still
// gets a valid colour.
QString readerMarkColorFor(ReaderAnnotationType type) {
    switch (type) {
    case ReaderAnnotationType::note:
        return QStringLiteral("#D97745");
    case ReaderAnnotationType::thought:
        return QStringLiteral("#4F8F6F");
    case ReaderAnnotationType::highlight:
        return QStringLiteral("#F0C94A");
    case ReaderAnnotationType::underline:
        return QStringLiteral("#8B6AD9");
    }
    return QStringLiteral("#D97745");
}

} // namespace

// The colours come as a function, called each time a composer opens, so the sheet gets the colours
// of that moment. It must not be called in this constructor: the page's function reads its chrome,
// which is made after the marks.
ReaderMarks::ReaderMarks(QWidget &host, ReaderBookSession &session, ReaderNavigator &navigator,
                         ReaderProgressTracker &progress, std::shared_ptr<AppClock> clock,
                         std::function<ReaderColors()> colors)
    : _host(host), _session(session), _navigator(navigator), _progress(progress), _clock(std::move(clock)),
      _colors(std::move(colors)) {}

// Compares chapter ids only, so a bookmark anywhere in the chapter counts. The index is clamped
// because the navigator's number is not checked against the book's chapters here.
bool ReaderMarks::currentChapterBookmarked() const {
    if (!_session.hasChapters()) return false;
    const QString id = _session.book()->chapters.at(_session.clampedIndex(_navigator.chapterIndex())).id;
    return std::any_of(_bookmarks.cbegin(), _bookmarks.cend(), [&](const ReaderBookmarkSnapshot &b) { return b.chapterId == id; });
}

// Paragraphs without annotations get no key. Within a paragraph the annotations keep the order
// they have in the loaded list.
QHash<int, QList<ReaderAnnotationSnapshot>> ReaderMarks::buildAnnotationMap(const QString &chapterId) const {
    QHash<int, QList<ReaderAnnotationSnapshot>> map;
    for (const ReaderAnnotationSnapshot &annotation : _annotations) {
        if (annotation.chapterId == chapterId) map[int(annotation.anchor.paragraphIndex)] << annotation;
    }
    return map;
}

// Each hash is fed into the next as its seed, so the order of the list counts as well as the
// contents. A chapter without annotations gives 0, and a missing highlight colour is hashed as an
// empty string.
qint64 ReaderMarks::buildAnnotationSignature(const QString &chapterId) const {
    QtPrivate::QHashCombine combine;
    std::size_t seed = 0;
    for (const ReaderAnnotationSnapshot &a : _annotations) {
        if (a.chapterId != chapterId) continue;
        seed = combine(seed, a.id);
        seed = combine(seed, a.updatedAt);
        seed = combine(seed, int(a.type));
        seed = combine(seed, a.highlightColor.value_or(QString()));
        seed = combine(seed, a.body);
        seed = combine(seed, a.selectedText);
    }
    return qint64(seed);
}

// Offsets in a new locator count in this joined text. The separator is two characters long:
// paragraphs "abc" and "de" give "abc\n\nde", with the second starting at 3 + 2 = 5. An empty
// paragraph still adds its separator, so those after it move by two.
QString ReaderMarks::_chapterSourceText(const QStringList &paragraphs) {
    QStringList trimmed;
    trimmed.reserve(paragraphs.size());
    for (const QString &paragraph : paragraphs) trimmed << TextRules::trim(paragraph);
    return trimmed.join(QStringLiteral("\n\n"));
}

// Built from the work and chapter alone, which limits a chapter to one bookmark id: "w1" and "c3"
// give "w1::c3". toggleBookmark relies on this to find the bookmark it made earlier.
QString ReaderMarks::_bookmarkId(const QString &workId, const QString &chapterId) {
    return workId + QStringLiteral("::") + chapterId;
}

// The parameters are taken by value because the coroutine goes on using them after the composer
// and the repository have suspended it.
UiTask<> ReaderMarks::handleSelection(ReaderSelectionAction action, ReaderChapterSnapshot chapter, QStringList paragraphs) {
    if (action.action == QStringLiteral("comment")) co_return;
    if (!_session.book() || _session.book()->accessMode != ReaderAccessMode::authoring) co_return;
    // The time is read before the composer opens, so the id and both time stamps tell when the
    // text was selected, not when the draft was saved.
    const qint64 t = _clock->nowMs();
    // Repository and work id are copied before the first suspension. If the session gets other
    // inputs while the composer is open, the write and the reload still go to the work the
    // selection was made in.
    const std::shared_ptr<ReaderLocalStateRepository> state = _session.inputs().stateRepository;
    const QString workId = _session.inputs().workId;
    const QString sourceText = _chapterSourceText(paragraphs);
    // The selection offsets count from the start of the paragraph, and sourceStart moves them into
    // the chapter's text: with sourceStart 120, a selection from 4 to 9 becomes 124 to 129.
    const ReaderTextLocator locator =
        _buildReaderTextLocator(chapter.id, action.sourceStart + action.selectionStart, action.sourceStart + action.selectionEnd,
                                action.selectedText, sourceText);
    ReaderAnnotationSnapshot annotation;
    annotation.workId = workId;
    annotation.chapterId = chapter.id;
    annotation.chapterTitle = chapter.title;
    // The anchor keeps both forms, the paragraph with its local offsets and the locator for the
    // whole chapter. resolveAnnotationNavigationSourceOffset tries the locator first and uses the
    // paragraph form for annotations that have none.
    annotation.anchor = ReaderAnchor{chapter.id, action.paragraphIndex, action.selectionStart, action.selectionEnd, 0, locator};
    annotation.selectedText = action.selectedText;
    annotation.createdAt = t;
    annotation.updatedAt = t;
    const ReaderAnnotationType actionType = readerMarkTypeForAction(action.action);
    // Paragraph 2 with selection 4 to 9 gives "w1::c3::p2::s4-9" for work "w1" and chapter "c3".
    // The branches below add "::h::" or "::n::" and the time, so marking the same range again at a
    // later millisecond makes a separate annotation.
    const QString idStem = workId + QStringLiteral("::") + chapter.id + QStringLiteral("::p") +
                           QString::number(action.paragraphIndex) + QStringLiteral("::s") +
                           QString::number(action.selectionStart) + QLatin1Char('-') + QString::number(action.selectionEnd);
    if (actionType == ReaderAnnotationType::highlight) {
        annotation.id = idStem + QStringLiteral("::h::") + QString::number(t);
        annotation.type = ReaderAnnotationType::highlight;
        annotation.highlightColor = readerMarkColorFor(ReaderAnnotationType::highlight);
    } else {
        ReaderAnnotationComposerSheet::Input input;
        input.selectedText = action.selectedText;
        input.initialType = actionType;
        input.allowDelete = false;
        input.readerColors = _colors();
        const std::optional<ReaderAnnotationDraft> draft = co_await ReaderAnnotationComposerSheet::showInReader(&_host, input);
        // Without a draft nothing has been written yet, so leaving here changes neither the
        // repository nor the list.
        if (!draft) co_return;
        annotation.id = idStem + QStringLiteral("::n::") + QString::number(t);
        // The type comes from the draft, since it can differ from the one the composer was opened
        // with. The colour below follows the same choice.
        annotation.type = draft->type;
        annotation.body = draft->body;
        annotation.highlightColor = readerMarkColorFor(draft->type);
    }
    co_await state->upsertAnnotation(annotation);
    // The list is read back after the write has finished, so it holds what the repository stored.
    // The member keeps its old contents until the load is done.
    QList<ReaderAnnotationSnapshot> annotations = co_await state->loadAnnotations(workId);
    _annotations = std::move(annotations);
    emit annotationsEdited();
}

// Works on its own copy of the annotation, so the list shown does not change while the composer is
// open or when it is dismissed. For books that are not in authoring mode nothing opens.
UiTask<> ReaderMarks::openAnnotationEditor(ReaderAnnotationSnapshot annotation) {
    if (!_session.book() || _session.book()->accessMode != ReaderAccessMode::authoring) co_return;
    const std::shared_ptr<ReaderLocalStateRepository> state = _session.inputs().stateRepository;
    // The clock is taken along with the repository and work id before the composer suspends the
    // task, so the save after it needs none of them from the session or the members.
    const std::shared_ptr<AppClock> clock = _clock;
    const QString workId = _session.inputs().workId;
    ReaderAnnotationComposerSheet::Input input;
    input.selectedText = annotation.selectedText;
    input.initialBody = annotation.body;
    input.initialType = annotation.type;
    input.allowDelete = true;
    input.readerColors = _colors();
    const std::optional<ReaderAnnotationDraft> draft = co_await ReaderAnnotationComposerSheet::showInReader(&_host, input);
    if (!draft) co_return;
    // Removal ignores the draft's body and type. Both branches then go on to the same reload and
    // signal.
    if (draft->remove) {
        co_await state->removeAnnotation(annotation.id, workId);
    } else {
        // Id, anchor, colour and creation time stay as they were.
        annotation.body = draft->body;
        annotation.type = draft->type;
        // The new time is part of buildAnnotationSignature, so a save counts as a change even when
        // body and type are the same as before.
        annotation.updatedAt = clock->nowMs();
        co_await state->upsertAnnotation(annotation);
    }
    QList<ReaderAnnotationSnapshot> annotations = co_await state->loadAnnotations(workId);
    _annotations = std::move(annotations);
    emit annotationsEdited();
}

UiTask<> ReaderMarks::toggleBookmark() {
    if (!_session.hasChapters()) co_return;
    // The chapter is copied, not referenced, because the session's book may be replaced while the
    // repository is awaited.
    const ReaderChapterSnapshot chapter = _session.book()->chapters.at(_session.clampedIndex(_navigator.chapterIndex()));
    const std::shared_ptr<ReaderLocalStateRepository> state = _session.inputs().stateRepository;
    const QString workId = _session.inputs().workId;
    const QString id = _bookmarkId(workId, chapter.id);
    // Adding or removing is decided from the list in memory, before any suspension.
    const bool present = std::any_of(_bookmarks.cbegin(), _bookmarks.cend(),
                                     [&](const ReaderBookmarkSnapshot &b) { return b.id == id; });
    std::optional<ReaderBookmarkSnapshot> bookmark;
    if (!present) {
        ReaderBookmarkSnapshot made;
        made.id = id;
        made.workId = workId;
        made.chapterId = chapter.id;
        made.chapterTitle = chapter.title;
        // This is an offset in the chapter's source text, not a distance in pixels. The locator
        // below is built from the same offset, and both are read before the first await, so the
        // bookmark marks the page that was shown at the press.
        made.scrollOffset = double(_navigator.currentSourceOffset());
        made.createdAt = _clock->nowMs();
        made.locator = _progress.buildChapterPositionLocator(chapter, _navigator.currentSourceOffset());
        bookmark = made;
    }
    if (bookmark) {
        co_await state->upsertBookmark(*bookmark);
    } else {
        co_await state->removeBookmark(id, workId);
    }
    QList<ReaderBookmarkSnapshot> bookmarks = co_await state->loadBookmarks(workId);
    _bookmarks = std::move(bookmarks);
    emit bookmarksChanged();
}

// Takes the id from the snapshot, so it can remove the bookmark of any chapter, not just the
// current one.
UiTask<> ReaderMarks::removeBookmark(ReaderBookmarkSnapshot bookmark) {
    const std::shared_ptr<ReaderLocalStateRepository> state = _session.inputs().stateRepository;
    const QString workId = _session.inputs().workId;
    co_await state->removeBookmark(bookmark.id, workId);
    QList<ReaderBookmarkSnapshot> bookmarks = co_await state->loadBookmarks(workId);
    _bookmarks = std::move(bookmarks);
    emit bookmarksChanged();
}

// Tries the stored locator first, then a quote that occurs once in the chapter, then the paragraph
// with its local offset. Nothing is returned only when there is no locator, the quote does not
// settle it and the paragraph index is outside the chapter.
std::optional<qint64> ReaderMarks::resolveAnnotationNavigationSourceOffset(const ReaderAnnotationSnapshot &annotation,
                                                                           const ReaderChapterSnapshot &chapter) {
    QStringList paragraphs;
    QString sourceText;
    if (chapter.isContentLoaded) {
        const ReaderResolvedChapterContent resolved = _session.resolveChapterContent(chapter);
        paragraphs = resolved.paragraphs;
        sourceText = resolved.sourceText;
    } else if (const std::optional<QString> searched = _session.searchSourceText(chapter.id)) {
        // The text from the search is put into a copy marked as loaded, so the usual resolver can
        // split it without changing the session's chapter. If the search has no text either,
        // paragraphs and sourceText stay empty.
        ReaderChapterSnapshot loaded = chapter;
        loaded.content = *searched;
        loaded.isContentLoaded = true;
        const ReaderBookSnapshot *book = _session.book() ? &*_session.book() : nullptr;
        const ReaderResolvedChapterContent resolved =
            resolveReaderChapterContent(loaded, book ? book->profile : ReaderProfile::novel);
        paragraphs = resolved.paragraphs;
        sourceText = resolved.sourceText;
    }
    if (annotation.anchor.locator) return repairReaderTextLocator(*annotation.anchor.locator, sourceText).startOffset;
    const QString quote = TextRules::trim(annotation.selectedText);
    if (!quote.isEmpty()) {
        const qsizetype first = sourceText.indexOf(quote);
        // Accepted only when the first and last hits are the same place. A quote found at 40 and
        // again at 310 is ambiguous and is left to the paragraph below.
        if (first >= 0 && first == sourceText.lastIndexOf(quote)) return first;
    }
    const qint64 index = annotation.anchor.paragraphIndex;
    if (index < 0 || index >= paragraphs.size()) return std::nullopt;
    const qint64 start = _resolveReaderParagraphSourceStarts(paragraphs).at(index);
    const QString text = TextRules::trim(paragraphs.at(index));
    // The paragraph may be shorter than when it was marked: a saved start of 50 in a paragraph of
    // 30 characters becomes 30.
    const qint64 local = std::clamp<qint64>(annotation.anchor.selectionStart, 0, text.size());
    if (quote.isEmpty()) return start + local;
    // Searches from the saved start first, then from the start of the paragraph. With the
    // paragraph at 200, a saved start of 40 and the quote at 5 and 60, the result is 200 + 60 =
    // 260.
    qsizetype found = text.indexOf(quote, local);
    if (found < 0) found = text.indexOf(quote);
    if (found < 0) return start + local;
    return start + found;
}

} // namespace inkvale
