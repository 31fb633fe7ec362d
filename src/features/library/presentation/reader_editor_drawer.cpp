/*
 * Feeds the chapter editor's drawer with colours, chapter rows, bookmarks, annotations and a text
 * search over the whole work. The source builder copies the ids, shared repositories and numbering
 * choices into callbacks, so the list struct itself is not needed afterwards. The search lists the
 * chapters once, then goes through them in windows: it starts the reads, scans each text on a
 * worker thread and merges the scans in order. Between windows it asks whether the result is still
 * wanted.
 */
#include "features/library/presentation/reader_editor_drawer.h"

#include "app/app_theme_tokens.h"
#include "features/library/domain/chapter_display_numbers.h"
#include "features/story/domain/chapter_title_formatter.h"
#include "features/reader/data/reader_local_state_repository.h"
#include "features/story/data/story_workspace_repository.h"
#include "l10n/localization_runtime.h"
#include "shared/presentation/word_count_format.h"

#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include <vector>

namespace inkvale {

namespace {

// Chapters read and scanned at the same time during a search.
constexpr int drawerSearchWindow = 8;

// Asked anew on each load or search, so titles follow the language in force at that time. Without
// a localization runtime it is Chinese.
QString drawerLanguageCode() {
    LocalizationRuntime *runtime = LocalizationRuntime::current();
    return runtime ? runtime->currentLocale() : QStringLiteral("zh");
}

} // namespace

ReaderColors readerEditorDrawerColors(const ReaderEditorPalette &palette) {
    ReaderColors colors;
    colors.background = palette.surfaceColor;
    colors.surface = palette.surfaceColor;
    colors.text = palette.textColor;
    colors.secondaryText = palette.mutedTextColor;
    colors.accent = palette.accentColor;
    colors.divider = AppColors::atAlpha(palette.dividerColor, 0.58);
    return colors;
}

QColor readerEditorDrawerFieldFill(const ReaderEditorPalette &palette) {
    return AppColors::atAlpha(palette.dividerColor, 0.32);
}

// A chapter whose document is missing is scanned with empty text, so its title still takes part.
// The open chapter is read from storage like the others when no editor text was given.
QCoro::Task<ReaderEditorSearchOutcome> runReaderEditorSearch(std::shared_ptr<StoryWorkspaceRepository> repository,
                                                             QString workId, QString openChapterId,
                                                             std::optional<QString> openChapterText, QString query,
                                                             bool autoNumbering, ChapterNumberStyle style,
                                                             QString languageCode, std::function<bool()> stillWanted) {
    using namespace reader_editor_search;
    // Without a callback the search counts as wanted until its end.
    const auto abandoned = [&stillWanted] { return stillWanted && !stillWanted(); };
    const QList<PlumetChapter> chapters = co_await repository->listChapters(workId);
    ReaderEditorSearchOutcome outcome;
    if (abandoned()) co_return outcome;
    // One numbering for the whole list: numbering it again for every chapter grows with the
    // square of a long work.
    const QList<int> numbers = chapterDisplayNumbers(chapters);
    // With 20 chapters the windows cover indexes 0 to 7, 8 to 15 and 16 to 19, so at most eight
    // documents are being loaded at once.
    for (qsizetype first = 0; first < chapters.size(); first += drawerSearchWindow) {
        const qsizetype last = std::min<qsizetype>(chapters.size(), first + drawerSearchWindow);
        // The window's reads run together on the storage workers.
        std::vector<QCoro::Task<std::optional<QString>>> reads;
        for (qsizetype i = first; i < last; ++i) {
            const PlumetChapter &chapter = chapters.at(i);
            // Leaves no entry in the reads, so from here on their positions no longer match the
            // chapter positions. The loop below must test the same condition to stay in step.
            if (chapter.id == openChapterId && openChapterText) continue;
            reads.push_back(repository->getChapterMarkdownDocument(chapter.id));
        }
        QList<QFuture<ChapterScan>> scans;
        QList<bool> open;
        size_t read = 0;
        for (qsizetype i = first; i < last; ++i) {
            const PlumetChapter &chapter = chapters.at(i);
            const QString title = formatChapterTitle(autoNumbering, numbers.at(i), chapter.kind, languageCode, style,
                                                     chapter.title);
            const bool isOpen = chapter.id == openChapterId;
            open << isOpen;
            QString text;
            if (isOpen && openChapterText) {
                text = *openChapterText;
            } else {
                // The index moves on only when a read is consumed. If chapter 2 of a window is
                // open, chapter 3 takes reads[2].
                text = (co_await std::move(reads[read++])).value_or(QString());
            }
            const QString id = chapter.id;
            // The worker gets its own copies, so a scan still running after an early return
            // depends on nothing in this coroutine.
            scans << QtConcurrent::run([id, title, query, text] { return scanChapter(id, title, query, text); });
        }
        // Awaiting in list order keeps the merged hits in chapter order, whichever scan finishes
        // first. A false answer from mergeScan ends the whole search with what has been gathered.
        for (qsizetype k = 0; k < scans.size(); ++k) {
            QFuture<ChapterScan> future = scans.at(k);
            const ChapterScan scan = co_await future;
            if (!mergeScan(outcome, scan, open.at(k))) co_return outcome;
        }
        // A newer query replaces this one: the rest of the work is not read for nothing.
        if (abandoned()) co_return outcome;
    }
    co_return outcome;
}

// Without a repository the chapter and search callbacks are left as the source's defaults; without
// reader state the same holds for bookmarks and annotations.
ReaderWorkDrawerSource readerEditorDrawerSource(const ReaderEditorDrawerLists &lists) {
    ReaderWorkDrawerSource source;
    source.openChapterId = lists.chapterId;
    const std::shared_ptr<StoryWorkspaceRepository> repository = lists.repository;
    const std::shared_ptr<ReaderLocalStateRepository> state = lists.readerStateRepository;
    const QString workId = lists.workId;
    const bool autoNumbering = lists.autoChapterNumbering;
    const ChapterNumberStyle style = lists.chapterNumberStyle;
    if (repository) {
        source.loadChapters = [repository, workId, autoNumbering, style]() -> QCoro::Task<QList<ReaderDrawerChapterRow>> {
            QCoro::Task<QList<PlumetChapter>> listing = repository->listChapters(workId);
            const QList<PlumetChapter> chapters = co_await std::move(listing);
            const QList<int> numbers = chapterDisplayNumbers(chapters);
            const QString language = drawerLanguageCode();
            QList<ReaderDrawerChapterRow> rows;
            for (qsizetype i = 0; i < chapters.size(); ++i) {
                const PlumetChapter &chapter = chapters.at(i);
                rows << ReaderDrawerChapterRow{
                    chapter.id,
                    formatChapterTitle(autoNumbering, numbers.value(i), chapter.kind, language, style, chapter.title),
                    formatWordCountStandalone(chapter.wordCount, language)};
            }
            co_return rows;
        };
        const QString chapterId = lists.chapterId;
        const auto sourceText = lists.searchSourceText;
        source.search = [repository, workId, chapterId, sourceText, autoNumbering,
                         style](QString query, std::function<bool()> stillWanted) -> QCoro::Task<ReaderEditorSearchOutcome> {
            // The editor's text is fetched when a search starts, not when the source is built, so
            // each search sees the edits made up to then.
            const std::optional<QString> openText = sourceText ? sourceText() : std::nullopt;
            QCoro::Task<ReaderEditorSearchOutcome> run = runReaderEditorSearch(
                repository, workId, chapterId, openText, query, autoNumbering, style, drawerLanguageCode(), stillWanted);
            co_return co_await std::move(run);
        };
    }
    if (state) {
        source.loadBookmarks = [state, workId]() -> QCoro::Task<QList<ReaderBookmarkSnapshot>> {
            QCoro::Task<QList<ReaderBookmarkSnapshot>> loading = state->loadBookmarks(workId);
            co_return co_await std::move(loading);
        };
        source.loadAnnotations = [state, workId]() -> QCoro::Task<QList<ReaderAnnotationSnapshot>> {
            QCoro::Task<QList<ReaderAnnotationSnapshot>> loading = state->loadAnnotations(workId);
            co_return co_await std::move(loading);
        };
    }
    return source;
}

} // namespace inkvale
