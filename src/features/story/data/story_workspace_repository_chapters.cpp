/*
 * Reads, adds, imports, edits and deletes the chapters of a work and hands them out as
 * PlumetChapter records instead of table rows. Writes go through the story repository, while a
 * lookup of one chapter by its id goes straight to the table. Adding and importing first load the
 * work, because its genre decides what is allowed. Adding a chapter and saving a body end with a
 * statistics step that runs after the content is stored, so an entry that cannot be recorded is
 * logged and the stored content stands. The coroutines take their arguments by value, since a
 * reference could dangle once the caller moves on during a co_await.
 */
#include "features/story/data/story_workspace_repository.h"

#include "app/diagnostics/app_diagnostics.h"
#include "data/database/app_database.h"
#include "data/database/story_chapters_table.h"
#include "data/database/story_works_table.h"
#include "features/stats/data/writing_stat_provider.h"
#include "features/story/data/story_chapter_draft.h"
#include "features/story/data/story_repository.h"
#include "features/story/domain/story_refusal.h"
#include "data/database/story_work_source_types.h"
#include "shared/domain/app_exception.h"
#include "shared/domain/text_rules.h"

namespace inkvale {

// Converts a whole row. The mapper in watchChapters fills the same record from a narrower query
// without calling this, so a field added here has to be added there too, or watched lists and
// single reads will differ.
PlumetChapter StoryWorkspaceRepository::_mapChapter(const StoryChapter &row) {
    PlumetChapter chapter;
    chapter.id = row.id;
    chapter.workId = row.workId;
    chapter.sortOrder = row.sortOrder;
    chapter.title = row.title;
    chapter.kind = plumetChapterKindFromStorage(row.kind);
    chapter.wordCount = row.wordCount;
    // An empty stored summary leaves the record's summary at its default.
    if (!row.summary.isEmpty()) chapter.summary = row.summary;
    chapter.createdAt = row.createdAt;
    chapter.updatedAt = row.updatedAt;
    return chapter;
}

QList<PlumetChapter> StoryWorkspaceRepository::_mapChapters(const QList<StoryChapter> &rows) {
    QList<PlumetChapter> chapters;
    chapters.reserve(rows.size());
    for (const StoryChapter &row : rows) chapters.append(_mapChapter(row));
    return chapters;
}

QCoro::Task<QList<PlumetChapter>> StoryWorkspaceRepository::listChapters(QString workId) {
    const QList<StoryChapter> rows = co_await _storyRepository->listChapters(workId);
    co_return _mapChapters(rows);
}

namespace {

// The columns a chapter list shows, in the order the watch selects them: the watch runs after
// every chapter write, so it reads no file, hash or revision bookkeeping.
const QStringList &chapterListColumns() {
    // The position in this list is the column index the mapper in watchChapters reads by: "id" is
    // 0 and "updated_at" is 8. Inserting or moving a name means renumbering the read calls there.
    static const QStringList columns{QStringLiteral("id"),         QStringLiteral("work_id"),    QStringLiteral("kind"),
                                     QStringLiteral("title"),      QStringLiteral("sort_order"), QStringLiteral("word_count"),
                                     QStringLiteral("summary"),    QStringLiteral("created_at"), QStringLiteral("updated_at")};
    return columns;
}

} // namespace

// Selects only the listed columns and rebuilds the records from the raw result. The work id is
// bound as an argument and not written into the SQL text, so its characters cannot alter the
// statement.
std::unique_ptr<StoryListWatch<PlumetChapter>> StoryWorkspaceRepository::watchChapters(QString workId) {
    QStringList quoted;
    for (const QString &column : chapterListColumns()) quoted << AppSchema::quoted(column);
    const QString sql = QStringLiteral("SELECT ") + quoted.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") +
                        AppSchema::quoted(StoryChapter::tableSpec().name) +
                        QStringLiteral(" WHERE \"work_id\" = ? ORDER BY \"sort_order\" ASC");
    const SqlArgs args{SqlValue(workId)};
    // Names the table the query depends on for the watch; it must stay in step with the table in
    // the FROM clause.
    const QSet<QString> readsFrom{QStringLiteral("story_chapters")};
    // The mapper captures nothing, so it can outlive this call inside the returned watch.
    StoryListWatch<PlumetChapter>::Mapper mapper = [](const SqlRows &rows) {
        const TableSpec &spec = StoryChapter::tableSpec();
        QList<const ColumnSpec *> columns;
        // Looked up once per result and not once per row. Each name must exist in the table spec,
        // because read dereferences the pointer without a test.
        for (const QString &name : chapterListColumns()) columns << spec.column(name);
        const auto read = [&](auto &field, qsizetype row, int column) {
            table_mapping::readField(field, rows.at(row, column), *columns.at(column), spec.name);
        };
        QList<PlumetChapter> chapters;
        // Sized up front and filled in place; the list does not grow inside the loop, so the
        // reference to the current chapter stays valid.
        chapters.resize(rows.size());
        QString kind;
        QString summary;
        for (qsizetype row = 0; row < rows.size(); ++row) {
            PlumetChapter &chapter = chapters[row];
            read(chapter.id, row, 0);
            read(chapter.workId, row, 1);
            read(kind, row, 2);
            chapter.kind = plumetChapterKindFromStorage(kind);
            read(chapter.title, row, 3);
            read(chapter.sortOrder, row, 4);
            read(chapter.wordCount, row, 5);
            read(summary, row, 6);
            if (!summary.isEmpty()) chapter.summary = summary;
            read(chapter.createdAt, row, 7);
            read(chapter.updatedAt, row, 8);
        }
        return chapters;
    };
    return std::make_unique<StoryListWatch<PlumetChapter>>(_database->watch(sql, args, readsFrom),
                                                           std::move(mapper));
}

QCoro::Task<std::optional<PlumetChapter>> StoryWorkspaceRepository::getChapter(QString chapterId) {
    const SqlValue key(chapterId);
    const std::optional<StoryChapter> row = co_await _database->storyChapters().findByKey(*_database, key);
    if (!row) co_return std::nullopt;
    co_return _mapChapter(*row);
}

// The genre rules apply only when the work is found; for an unknown work id the call goes on to
// the story repository, which decides the outcome. Both refusals are thrown before anything is
// written.
QCoro::Task<PlumetChapter> StoryWorkspaceRepository::addChapter(QString title, QString workId,
                                                                PlumetChapterKind kind) {
    const std::optional<PlumetWork> work = co_await getWork(workId);
    if (work) {
        const PlumetGenre genre = plumetGenreFromStorage(work->primaryGenre);
        if (_requiresSingleBody(genre)) {
            const QList<StoryChapter> existing = co_await _storyRepository->listChapters(workId);
            // Chapters of any kind count here. A single-body work with no chapter may still
            // receive its first one; with one already present the call is refused.
            if (!existing.isEmpty()) {
                throw StoryRefusal(StoryRefusal::singleBodyKeepsOneChapter);
            }
        }
        if (kind != PlumetChapterKind::chapter && !PlumetGenreCapabilities::of(genre).specialChapters) {
            throw StoryRefusal(StoryRefusal::specialChaptersUnsupported);
        }
    }
    const StoryChapterDraft draft{title, kind};
    const StoryChapter row = co_await _storyRepository->addChapter(draft, workId);
    if (co_await _shouldRecordWritingStatsForWork(workId)) {
        // The chapter is stored; a statistics entry that cannot be written must not turn
        // that into a failure.
        std::exception_ptr failure;
        try {
            co_await _writingStatProvider->recordChapterCreated(workId);
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure) AppDiagnostics::logError(failure, std::nullopt, QStringLiteral("story_workspace_repository"));
    }
    co_return _mapChapter(row);
}

// Stricter than addChapter: a single-body work is refused even while it has no chapter, and also
// when the import list is empty. The rows come back mapped in the order the story repository
// returns them.
QCoro::Task<QList<PlumetChapter>> StoryWorkspaceRepository::importChapters(QString workId,
                                                                          QList<StoryChapterImport> chapters,
                                                                          StoryImportBodyProgress onBodyWritten) {
    const std::optional<PlumetWork> work = co_await getWork(workId);
    if (work && _requiresSingleBody(plumetGenreFromStorage(work->primaryGenre))) {
        throw StoryRefusal(StoryRefusal::singleBodyKeepsOneChapter);
    }
    const QList<StoryChapter> rows = co_await _storyRepository->importChapters(workId, chapters, onBodyWritten);
    co_return _mapChapters(rows);
}

QCoro::Task<PlumetChapter> StoryWorkspaceRepository::renameChapter(QString chapterId, QString title) {
    const StoryChapter row = co_await _storyRepository->renameChapter(chapterId, title);
    co_return _mapChapter(row);
}

QCoro::Task<PlumetChapter> StoryWorkspaceRepository::updateChapterMetadata(QString chapterId, QString summary,
                                                                           QString title) {
    // Passed along with the text so that the summary is recorded as entered by hand.
    const QString summarySource = QStringLiteral("manual");
    const StoryChapter row = co_await _storyRepository->updateChapterOutline(chapterId, summary, title, summarySource);
    co_return _mapChapter(row);
}

QCoro::Task<> StoryWorkspaceRepository::deleteChapter(QString chapterId) {
    co_await _storyRepository->deleteChapter(chapterId);
}

// Only tests that the chapter exists: the result carries the id and no text. The text itself comes
// from getChapterMarkdownDocument.
QCoro::Task<std::optional<PlumetDocument>> StoryWorkspaceRepository::getChapterDocument(QString chapterId) {
    const SqlValue key(chapterId);
    const std::optional<StoryChapter> row = co_await _database->storyChapters().findByKey(*_database, key);
    if (!row) co_return std::nullopt;
    co_return PlumetDocument{chapterId};
}

QCoro::Task<std::optional<QString>> StoryWorkspaceRepository::getChapterMarkdownDocument(QString chapterId) {
    co_return co_await _storyRepository->readChapterMarkdown(chapterId);
}

QCoro::Task<QString> StoryWorkspaceRepository::loadOutlineBookSummary(QString workId) {
    co_return co_await _storyRepository->loadOutlineBookSummary(workId);
}

// A blank id answers false without a query, and so does a work that is not found. The lookup uses
// the id as given, so surrounding spaces have to be trimmed by the caller, as
// _resolveWritingStatScope does.
QCoro::Task<bool> StoryWorkspaceRepository::_shouldRecordWritingStatsForWork(QString workId) {
    if (TextRules::isBlank(workId)) co_return false;
    const SqlValue key(workId);
    const std::optional<StoryWork> row = co_await _database->storyWorks().findByKey(*_database, key);
    if (!row) co_return false;
    co_return row->sourceType != StoryWorkSourceTypes::modelEssay && row->sourceType != StoryWorkSourceTypes::seed;
}

// A work id from the caller wins after trimming; a missing or blank one falls back to the work of
// the stored chapter. None means nothing is to be recorded: no work could be determined, or it is
// one that keeps no statistics.
QCoro::Task<std::optional<WritingStatScope>> StoryWorkspaceRepository::_resolveWritingStatScope(
    QString chapterId, std::optional<QString> workId) {
    QString resolved = workId ? TextRules::trim(*workId) : QString();
    if (resolved.isEmpty()) {
        const std::optional<PlumetChapter> chapter = co_await getChapter(chapterId);
        if (chapter) resolved = chapter->workId;
    }
    if (resolved.isEmpty()) co_return std::nullopt;
    if (!co_await _shouldRecordWritingStatsForWork(resolved)) co_return std::nullopt;
    co_return WritingStatScope{resolved};
}

// The word count given here serves the statistics alone and is not handed to the story repository,
// which receives the plain text instead. With 1200 words stored before, a count of 1350 is
// recorded as a change from 1200 to 1350, while 1200 or 1100 records nothing, so deleting text
// never lowers the statistics.
QCoro::Task<> StoryWorkspaceRepository::saveChapterMarkdownDocument(QString chapterId, QString markdown,
                                                                    QString plainText, std::optional<qint64> wordCount,
                                                                    std::optional<QString> workId) {
    // Read before the save, so that the comparison further down uses the count as it stood before
    // this body was stored.
    const std::optional<PlumetChapter> before = co_await getChapter(chapterId);
    std::optional<QString> plainTextForWordCount;
    // Blank plain text is passed on as none and not as an empty text, which keeps "not supplied"
    // distinct from a supplied value.
    if (!TextRules::isBlank(plainText)) plainTextForWordCount = plainText;
    co_await _storyRepository->saveChapterMarkdown(chapterId, markdown, plainTextForWordCount);

    const std::optional<WritingStatScope> scope = co_await _resolveWritingStatScope(chapterId, workId);
    // A chapter that was not found before the save counts from 0, so the full word count would be
    // the increase.
    const qint64 previous = before ? before->wordCount : 0;
    if (!wordCount || *wordCount <= previous || !scope) co_return;
    // The body is saved; a statistics entry that cannot be written is logged, not reported as
    // a failed save (the editor would otherwise show every autosave as failed).
    std::exception_ptr failure;
    try {
        co_await _writingStatProvider->recordWordCount(*wordCount, previous, scope->workId);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        AppDiagnostics::logError(failure, std::nullopt, QStringLiteral("story_workspace_repository"));
        // Leaves before the signal: listeners are told only when an entry was really recorded.
        co_return;
    }
    emit writingStatsChanges();
}

} // namespace inkvale
