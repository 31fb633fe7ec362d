/*
 * Lists works by status and genre as live queries, creates and imports them, and moves them
 * through draft, archive, trash and final deletion. Removal has two stages: a status change puts a
 * work in the trash, and later its rows go in one transaction, followed by its files. Expired
 * trash is pruned by a background task, coordinated through two flags and a finished signal.
 * Listing and deleting are separate steps, so each bulk deletion passes a guard that is checked
 * again inside the deleting transaction. Author names come from the draft or from settings and can
 * be renamed in bulk.
 */
#include "features/story/data/story_workspace_repository.h"

#include "app/diagnostics/app_diagnostics.h"
#include "app/platform/app_tasks.h"
#include "data/database/app_database.h"
#include "data/database/app_settings_entries_table.h"
#include "data/database/story_blocks_table.h"
#include "data/database/story_works_table.h"
#include "features/settings/domain/local_author_name.h"
#include "features/stats/data/writing_stat_provider.h"
#include "features/story/data/story_repository.h"
#include "features/story/data/story_work_draft.h"
#include "features/story/domain/story_refusal.h"
#include "data/database/story_work_source_types.h"
#include "features/story/domain/work_config_tags.h"
#include "shared/domain/app_exception.h"
#include "shared/domain/text_rules.h"

#include <qcoro/qcorosignal.h>

#include <algorithm>

namespace inkvale {

namespace {

constexpr QLatin1StringView workspaceAccountDisplayNameKey{"settings.profile.account_display_name"};
constexpr QLatin1StringView workspacePenNameKey{"settings.profile.pen_name"};

// The ids of the rows of `table` that belong to the work.
QCoro::Task<QStringList> workspaceWorkRowIds(DatabaseExecutor *executor, QString table, QString workId) {
    const QString sql = QStringLiteral("SELECT \"id\" FROM \"%1\" WHERE \"work_id\" = ?").arg(table);
    const SqlArgs args{SqlValue(workId)};
    const SqlRows rows = co_await executor->select(sql, args);
    QStringList ids;
    for (qsizetype i = 0; i < rows.size(); ++i) ids << rows.at(i, 0).text();
    co_return ids;
}

// Deletes the rows of `table` whose `column` holds one of the ids, in chunks of bound values.
QCoro::Task<> workspaceDeleteWhereIn(DatabaseExecutor *executor, QString table, QString column, QStringList ids) {
    const TableUpdates updates{TableUpdate::deleted(table)};
    // Each chunk is a statement of its own, so the whole deletion is atomic only when the executor
    // is a transaction, as it is in _permanentlyDeleteWork.
    for (const SqlArgs &chunk : table_mapping::inListChunks(ids)) {
        const QString sql = QStringLiteral("DELETE FROM \"%1\" WHERE ").arg(table) +
                            table_mapping::whereIn(column, chunk.size(), QString());
        co_await executor->execute(sql, chunk, updates);
    }
}

QCoro::Task<> workspaceDeleteByWork(DatabaseExecutor *executor, QString table, QString workId) {
    const QString sql = QStringLiteral("DELETE FROM \"%1\" WHERE \"work_id\" = ?").arg(table);
    const SqlArgs args{SqlValue(workId)};
    const TableUpdates updates{TableUpdate::deleted(table)};
    co_await executor->execute(sql, args, updates);
}

// Adds one value per type and returns as many placeholders: two types give "source_type" IN (?,
// ?). The text must be placed in the query at the point that matches the order of args.
QString workspaceSourceTypeFilter(const QStringList &types, SqlArgs &args) {
    for (const QString &type : types) args.append(SqlValue(type));
    return QStringLiteral("\"source_type\" IN (") + table_mapping::placeholders(types.size()) + QLatin1Char(')');
}

// Active: neither archived nor trashed.
QString workspaceActiveFilter(SqlArgs &args) {
    // Two values for two placeholders. Callers put this filter first in their condition and append
    // their own values after it.
    args.append(SqlValue(StoryWorkStatuses::archived));
    args.append(SqlValue(StoryWorkStatuses::trash));
    return QStringLiteral("\"status\" NOT IN (?, ?)");
}

// The rowid gives works with equal update times a fixed order, so a list does not shuffle between
// refreshes.
constexpr QLatin1StringView workspaceNewestFirst{"\"updated_at\" DESC, \"rowid\" DESC"};

} // namespace

// The condition and the order are SQL text and go into the statement as they are; values belong in
// args. Without a limit the full result is watched.
std::unique_ptr<StoryListWatch<PlumetWork>> StoryWorkspaceRepository::_watchWorks(QString where, SqlArgs args,
                                                                                  QString orderBy,
                                                                                  std::optional<int> limit) {
    QString sql = _database->storyWorks().selectSql(where, orderBy);
    if (limit) sql += QStringLiteral(" LIMIT ") + QString::number(*limit);
    const QSet<QString> readsFrom{QStringLiteral("story_works")};
    // The mapper captures nothing, so the watch holds no reference to this repository through it.
    // Column positions are worked out once per result and reused for its rows.
    StoryListWatch<PlumetWork>::Mapper mapper = [](const SqlRows &rows) {
        const QList<int> positions = table_mapping::columnPositions(rows, StoryWork::tableSpec(), {});
        QList<PlumetWork> works;
        works.reserve(rows.size());
        for (qsizetype row = 0; row < rows.size(); ++row) {
            works.append(_mapWork(mapRecord<StoryWork>(rows, row, positions)));
        }
        return works;
    };
    return std::make_unique<StoryListWatch<PlumetWork>>(_database->watch(sql, args, readsFrom), std::move(mapper));
}

std::unique_ptr<StoryListWatch<PlumetWork>> StoryWorkspaceRepository::watchActiveWorks() {
    SqlArgs args;
    const QString where = workspaceActiveFilter(args);
    return _watchWorks(where, args, workspaceNewestFirst);
}

std::unique_ptr<StoryListWatch<PlumetWork>> StoryWorkspaceRepository::watchRecentWorks() {
    SqlArgs args;
    // One statement each: the filters append their values in the order of their placeholders.
    QString where = workspaceActiveFilter(args);
    where += QStringLiteral(" AND ") + workspaceSourceTypeFilter(_libraryVisibleSourceTypes(), args);
    return _watchWorks(where, args, workspaceNewestFirst, 8);
}

std::unique_ptr<StoryListWatch<PlumetWork>> StoryWorkspaceRepository::watchNewestActiveWorks(int limit) {
    SqlArgs args;
    // IS NOT also keeps works whose source type is null; a plain inequality would drop them.
    QString where = workspaceActiveFilter(args) + QStringLiteral(" AND \"source_type\" IS NOT ?");
    args.append(SqlValue(StoryWorkSourceTypes::modelEssay));
    // SQLite reads a negative LIMIT as no limit, so without the clamp a limit of -1 would return
    // everything; with it the list is empty.
    return _watchWorks(where, args, workspaceNewestFirst, std::max(limit, 0));
}

// The values end up as archived, trash, genre and then the source types, which is the order of the
// placeholders in the finished condition.
std::unique_ptr<StoryListWatch<PlumetWork>> StoryWorkspaceRepository::watchWorksByGenre(PlumetGenre genre) {
    SqlArgs args;
    QString where = workspaceActiveFilter(args) + QStringLiteral(" AND \"primary_genre\" = ?");
    args.append(SqlValue(toStorage(genre)));
    where += QStringLiteral(" AND ") + workspaceSourceTypeFilter(_libraryVisibleSourceTypes(), args);
    return _watchWorks(where, args, workspaceNewestFirst);
}

std::unique_ptr<StoryListWatch<PlumetWork>> StoryWorkspaceRepository::watchArchivedWorks() {
    const SqlArgs args{SqlValue(StoryWorkStatuses::archived)};
    return _watchWorks(QStringLiteral("\"status\" = ?"), args, workspaceNewestFirst);
}

std::unique_ptr<StoryListWatch<PlumetWork>> StoryWorkspaceRepository::watchTrashWorks() {
    const SqlArgs args{SqlValue(StoryWorkStatuses::trash)};
    return _watchWorks(QStringLiteral("\"status\" = ?"), args, workspaceNewestFirst);
}

// Sorted by title, unlike the other lists, so editing a sample does not move it to the top.
std::unique_ptr<StoryListWatch<PlumetWork>> StoryWorkspaceRepository::watchModelEssayWorks() {
    SqlArgs args;
    const QString where = workspaceActiveFilter(args) + QStringLiteral(" AND \"source_type\" = ?");
    args.append(SqlValue(StoryWorkSourceTypes::modelEssay));
    return _watchWorks(where, args, QStringLiteral("\"title\" ASC, \"rowid\" ASC"));
}

// The given title is trimmed, the stored one is compared as it is and in full. If several active
// works share the title, the most recently updated one is returned. A blank title finds nothing
// and runs no query.
QCoro::Task<std::optional<PlumetWork>> StoryWorkspaceRepository::findActiveWorkByTitle(QString title) {
    const QString trimmed = TextRules::trim(title);
    if (trimmed.isEmpty()) co_return std::nullopt;
    SqlArgs args;
    const QString where = workspaceActiveFilter(args) + QStringLiteral(" AND \"title\" = ?");
    args.append(SqlValue(trimmed));
    const std::optional<StoryWork> row =
        co_await _database->storyWorks().selectFirst(*_database, where, args, workspaceNewestFirst);
    if (!row) co_return std::nullopt;
    co_return _mapWork(*row);
}

// Genres that hold a single body get that one chapter right away. The result is mapped from the
// row returned at creation, so changes made to the work by the later steps do not show in it.
QCoro::Task<PlumetWork> StoryWorkspaceRepository::createWork(PlumetWorkDraft draft) {
    const QString author = co_await _resolveDraftAuthor(draft);
    StoryWorkDraft workDraft;
    workDraft.id = draft.id;
    workDraft.title = draft.title;
    workDraft.author = author;
    workDraft.summary = draft.summary;
    workDraft.primaryGenre = toStorage(draft.genre);
    workDraft.sourceType = draft.sourceType;
    const StoryWork row = co_await _storyRepository->createWork(workDraft);
    if (_requiresSingleBody(draft.genre)) {
        const QString bodyTitle = QStringLiteral("正文");
        co_await addChapter(bodyTitle, row.id, PlumetChapterKind::chapter);
    }
    co_await _storyRepository->ensureDefaultWritingNorms(row.id);
    co_return _mapWork(row);
}

QCoro::Task<PlumetWork> StoryWorkspaceRepository::createConfiguredWork(PlumetWorkDraft draft,
                                                                      WorkDraftMetadataUpdate settings) {
    const StoryImportBodyProgress noProgress;
    // The empty chapter list is enough for a single-body genre too, since _storeConfiguredWork
    // adds the body chapter itself.
    const PlumetWork work = co_await _storeConfiguredWork(draft, settings, {}, noProgress);
    // Only a single-body genre has had a chapter created at this point, so only then is there one
    // to count. The second check is not run for other genres.
    if (_requiresSingleBody(draft.genre) && co_await _shouldRecordWritingStatsForWork(work.id)) {
        // The work is stored; a statistics entry that cannot be written must not undo that.
        std::exception_ptr failure;
        try {
            co_await _writingStatProvider->recordChapterCreated(work.id);
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure) AppDiagnostics::logError(failure, std::nullopt, QStringLiteral("story_workspace_repository"));
    }
    co_return work;
}

// Unlike createConfiguredWork, this adds no entry to the writing statistics for the chapters it
// brings in.
QCoro::Task<PlumetWork> StoryWorkspaceRepository::importConfiguredWork(PlumetWorkDraft draft,
                                                                      WorkDraftMetadataUpdate settings,
                                                                      QList<StoryChapterImport> chapters,
                                                                      StoryImportBodyProgress onBodyWritten) {
    co_return co_await _storeConfiguredWork(draft, settings, chapters, onBodyWritten);
}

QCoro::Task<PlumetWork> StoryWorkspaceRepository::_storeConfiguredWork(PlumetWorkDraft draft,
                                                                      WorkDraftMetadataUpdate settings,
                                                                      QList<StoryChapterImport> chapters,
                                                                      StoryImportBodyProgress onBodyWritten) {
    // A single-body work ends up with exactly one chapter: none given adds an empty one, one is
    // kept, and two or more are refused here, before anything is stored.
    if (_requiresSingleBody(draft.genre)) {
        if (chapters.size() > 1) {
            throw StoryRefusal(StoryRefusal::singleBodyKeepsOneChapter);
        }
        if (chapters.isEmpty()) chapters << StoryChapterImport{QStringLiteral("正文"), QString()};
    }
    StoryWorkDraft workDraft;
    workDraft.id = draft.id;
    workDraft.title = draft.title;
    workDraft.author = co_await _resolveDraftAuthor(draft);
    workDraft.summary = draft.summary;
    workDraft.primaryGenre = toStorage(draft.genre);
    workDraft.sourceType = draft.sourceType;
    // A new work has no earlier tags, so the list holds just those made from the settings.
    workDraft.tags = _buildWorkTags({}, settings.typeTag, settings.estimatedWords, settings.autoChapterNumbering,
                                    settings.chapterNumberStyle);
    workDraft.plannedWordsPerChapter = settings.plannedWordsPerChapter;
    StoryWorkImportOptions options;
    options.withDefaultWritingNorms = true;
    options.onBodyWritten = std::move(onBodyWritten);
    const StoryWork row = co_await _storyRepository->importWork(workDraft, chapters, options);
    co_return _mapWork(row);
}

// The draft's own author wins once trimmed. Only when it is blank are the two profile settings
// read and handed to LocalAuthorName to choose from.
QCoro::Task<QString> StoryWorkspaceRepository::_resolveDraftAuthor(PlumetWorkDraft draft) {
    const QString author = TextRules::trim(draft.author);
    if (!author.isEmpty()) co_return author;
    // Samples and seed works without an author stay without one, so the local user's name is not
    // put on texts that are not theirs.
    if (draft.sourceType == StoryWorkSourceTypes::modelEssay || draft.sourceType == StoryWorkSourceTypes::seed) {
        co_return QString();
    }
    const QStringList keys{workspaceAccountDisplayNameKey, workspacePenNameKey};
    const QHash<QString, QString> names = co_await _readSettingStrings(keys);
    co_return LocalAuthorName::resolve(names.value(workspaceAccountDisplayNameKey),
                                       names.value(workspacePenNameKey));
}

// Settings that are missing, unreadable or not JSON strings are left out of the result, so a
// lookup of their key gives an empty string.
QCoro::Task<QHash<QString, QString>> StoryWorkspaceRepository::_readSettingStrings(QStringList keys) {
    const QList<AppSettingsEntry> entries = co_await _database->appSettingsEntries().getByKeys(*_database, keys);
    QHash<QString, QString> values;
    for (const AppSettingsEntry &entry : entries) {
        const std::optional<Json> decoded = json::tryParse(entry.valueJson);
        if (decoded && decoded->is_string()) values.insert(entry.key, json::toQString(decoded->get<std::string>()));
    }
    co_return values;
}

// Settings are kept as tags beside the user's own. The old setting tags are dropped and the
// current ones appended, so saving twice makes no duplicates and an empty or switched-off setting
// loses its tag. Other tags keep their order and come first.
QStringList StoryWorkspaceRepository::_buildWorkTags(const QStringList &existing, const std::optional<QString> &typeTag,
                                                     const std::optional<QString> &estimatedWords,
                                                     bool autoChapterNumbering, const QString &chapterNumberStyle) {
    QStringList tags;
    for (const QString &tag : existing) {
        // The match is by prefix, so a user's tag that happens to begin with one of these prefixes
        // is taken for a setting and dropped. A new kind of setting tag has to be added to this
        // test as well as to the lines that append it.
        if (tag.startsWith(WorkConfigTags::typePrefix) || tag.startsWith(WorkConfigTags::estimatedWordsPrefix) ||
            tag == WorkConfigTags::autoChapterNumbering || tag.startsWith(WorkConfigTags::chapterNumberStylePrefix)) {
            continue;
        }
        tags << tag;
    }
    if (typeTag && !typeTag->isEmpty()) tags << WorkConfigTags::typePrefix + *typeTag;
    if (estimatedWords && !estimatedWords->isEmpty()) tags << WorkConfigTags::estimatedWordsPrefix + *estimatedWords;
    if (autoChapterNumbering) tags << WorkConfigTags::autoChapterNumbering;
    if (!chapterNumberStyle.isEmpty()) tags << WorkConfigTags::chapterNumberStylePrefix + chapterNumberStyle;
    return tags;
}

// Does nothing when the work no longer exists. Title, summary and genre are overwritten with what
// the update holds, so the caller has to pass current values for the ones it does not mean to
// change.
QCoro::Task<> StoryWorkspaceRepository::updateWorkDraftMetadata(WorkDraftMetadataUpdate update) {
    const qint64 now = _nowMs();
    // Read and written in one transaction, so a concurrent tag change is not lost.
    const std::function<QCoro::Task<>(DatabaseTransaction &)> body = [&, now](DatabaseTransaction &tx) -> QCoro::Task<> {
        const SqlValue key(update.workId);
        const std::optional<StoryWork> row = co_await _database->storyWorks().findByKey(tx, key);
        if (!row) co_return;
        const QStringList tags = _buildWorkTags(decodeWorkTags(row->tagsJson), update.typeTag, update.estimatedWords,
                                                update.autoChapterNumbering, update.chapterNumberStyle);
        Json tagsJson = Json::array();
        for (const QString &tag : tags) tagsJson.push_back(json::string(tag));
        StoryWorksCompanion change;
        change.title = update.title;
        change.summary = update.summary;
        change.primaryGenre = update.primaryGenre;
        change.tagsJson = json::dump(tagsJson);
        // The one optional field: when absent, the stored value stays, so this method cannot clear
        // it.
        if (update.plannedWordsPerChapter) change.plannedWordsPerChapter = *update.plannedWordsPerChapter;
        change.updatedAt = now;
        co_await _database->storyWorks().updateByKey(tx, change, key);
    };
    co_await _database->transaction(body);
}

QCoro::Task<> StoryWorkspaceRepository::_updateWorkStatus(QString workId, QString status) {
    StoryWorksCompanion change;
    change.status = status;
    // The time stamp matters beyond sorting: for a trashed work it is the moment from which
    // pruneExpiredTrashWorks counts the retention time.
    change.updatedAt = _nowMs();
    const SqlValue key(workId);
    co_await _database->storyWorks().updateByKey(*_database, change, key);
}

QCoro::Task<> StoryWorkspaceRepository::archiveWork(QString workId) {
    co_await _updateWorkStatus(workId, StoryWorkStatuses::archived);
}

// Only moves the work to the trash; rows and files stay, so restoreWork can bring it back.
QCoro::Task<> StoryWorkspaceRepository::deleteWork(QString workId) {
    co_await _updateWorkStatus(workId, StoryWorkStatuses::trash);
}

QCoro::Task<> StoryWorkspaceRepository::unarchiveWork(QString workId) {
    co_await _updateWorkStatus(workId, StoryWorkStatuses::draft);
}

// The status before the trash is not remembered. A work that was archived and then trashed comes
// back as a draft, just as unarchiving gives a draft.
QCoro::Task<> StoryWorkspaceRepository::restoreWork(QString workId) {
    co_await _updateWorkStatus(workId, StoryWorkStatuses::draft);
}

QCoro::Task<> StoryWorkspaceRepository::permanentlyDeleteWork(QString workId) {
    // A guard with nothing set lets the deletion go ahead whether or not the work is in the trash.
    const DeletionGuard anyStatus;
    co_await _permanentlyDeleteWork(workId, anyStatus);
}

// Returns true only if this call deleted the work. A missing work or one the guard holds back
// gives false, with rows and files untouched. The rows go together or not at all; file errors
// afterwards do not change the result.
QCoro::Task<bool> StoryWorkspaceRepository::_permanentlyDeleteWork(QString workId, DeletionGuard guard) {
    bool deleted = false;
    std::optional<StoryWorkCover> cover;
    const std::function<QCoro::Task<>(DatabaseTransaction &)> body = [&](DatabaseTransaction &tx) -> QCoro::Task<> {
        const SqlValue key(workId);
        const std::optional<StoryWork> work = co_await _database->storyWorks().findByKey(tx, key);
        if (!work) co_return;
        // Checked here, inside the deleting transaction: a work restored (or trashed anew)
        // since the caller listed it is no longer its to delete.
        if (guard.requireTrash && work->status != StoryWorkStatuses::trash) co_return;
        // Also keeps a row timed after now (written under a clock set ahead): it is past the
        // cut-off by far.
        if (guard.cutoffMs && work->updatedAt > *guard.cutoffMs) co_return;

        // Read before the cover row is deleted below, because its id is needed to find the files
        // after the commit.
        cover = co_await _database->storyWorkCovers().findByKey(tx, key);
        const QString graphs = QStringLiteral("story_graphs");
        const QString revisions = QStringLiteral("story_published_revisions");
        const QString runs = QStringLiteral("ai_analysis_runs");
        // The child tables are cleared by the ids of their parents, so these have to be collected
        // while the parent rows still exist.
        const QStringList graphIds = co_await workspaceWorkRowIds(&tx, graphs, workId);
        const QStringList revisionIds = co_await workspaceWorkRowIds(&tx, revisions, workId);
        const QStringList runIds = co_await workspaceWorkRowIds(&tx, runs, workId);

        // Children before parents; a table whose parents have no rows here is not touched.
        struct ChildDeletion {
            const char *table;
            const char *column;
            const QStringList *ids;
        };
        const ChildDeletion children[] = {{"story_graph_edges", "graph_id", &graphIds},
                                          {"story_graph_nodes", "graph_id", &graphIds},
                                          {"story_published_assets", "revision_id", &revisionIds},
                                          {"story_published_units", "revision_id", &revisionIds},
                                          {"ai_analysis_run_items", "run_id", &runIds}};
        for (const ChildDeletion &child : children) {
            if (child.ids->isEmpty()) continue;
            const QString table = QLatin1String(child.table);
            const QString column = QLatin1String(child.column);
            co_await workspaceDeleteWhereIn(&tx, table, column, *child.ids);
        }
        // These tables are cleared by their work_id column. Analysis runs, revisions and graphs
        // appear here only after their children were removed above. A table with rows per work
        // that is not named here is not cleared by this method.
        static const char *const byWork[] = {
            "ai_analysis_runs",        "story_published_revisions", "story_published_works", "story_projections",
            "story_suggestions",       "story_content_snapshots",   "story_chapter_cards",   "story_chapters",
            "story_work_covers",       "story_graphs",              "story_blocks"};
        for (const char *name : byWork) {
            const QString table = QLatin1String(name);
            co_await workspaceDeleteByWork(&tx, table, workId);
        }
        // Last, after the rows that refer to the work have gone.
        co_await _database->storyWorks().deleteByKey(tx, key);
        deleted = true;
    };
    co_await _database->transaction(body);
    if (!deleted) co_return false;

    // Only now that no row names them: the cover files, then the work's folder with its
    // chapter bodies and history snapshots. The work is gone either way; what cannot be
    // removed is logged and stays behind as an orphan file.
    if (cover && _coverStorage) {
        std::exception_ptr failure;
        try {
            co_await _coverStorage->deleteCover(workId, cover->coverId);
        } catch (...) {
            failure = std::current_exception();
        }
        _logCleanupFailure(failure);
    }
    // Caught apart from the cover removal, so a failure there does not keep the work's folder from
    // being removed.
    std::exception_ptr failure;
    try {
        co_await _storyRepository->documentStore().deleteWorkFiles(workId);
    } catch (...) {
        failure = std::current_exception();
    }
    _logCleanupFailure(failure);
    co_return true;
}

// With a present time of 10000 and a retention of 4000 the cut-off is 6000: a work trashed at 6000
// has expired, one trashed at 6001 stays. The guard carries the same cut-off, so a work restored
// and trashed again while the loop runs is spared.
QCoro::Task<> StoryWorkspaceRepository::pruneExpiredTrashWorks() {
    const qint64 cutoff = _nowMs() - trashRetentionMs;
    const QString where = QStringLiteral("\"status\" = ? AND \"updated_at\" <= ?");
    const SqlArgs args{SqlValue(StoryWorkStatuses::trash), SqlValue(cutoff)};
    const QString oldestFirst = QStringLiteral("\"updated_at\" ASC, \"rowid\" ASC");
    const QList<StoryWork> expired = co_await _database->storyWorks().selectWhere(*_database, where, args, oldestFirst);
    DeletionGuard guard;
    guard.requireTrash = true;
    guard.cutoffMs = cutoff;
    for (const StoryWork &work : expired) {
        // Checked between works, so a stop request lets the deletion in progress finish, files
        // included, and leaves the rest for a later run.
        if (_stopPruning) break;
        co_await _permanentlyDeleteWork(work.id, guard);
    }
}

// Taking the shared pointer by value keeps the repository alive until the task ends, although the
// code that started it does not wait.
QCoro::Task<> StoryWorkspaceRepository::_pruneExpiredTrashWorksOnStartup(std::shared_ptr<StoryWorkspaceRepository> self) {
    std::exception_ptr failure;
    try {
        co_await self->pruneExpiredTrashWorks();
    } catch (...) {
        failure = std::current_exception();
    }
    // The flag is cleared before the signal, so a listener may start a new run at once. Both
    // happen on failure too; otherwise stopTrashPruning would wait on for a run that has ended.
    self->_pruning = false;
    emit self->trashPruningFinished();
    // Logged by the detached-task helper; the next start tries again.
    if (failure) std::rethrow_exception(failure);
}

void StoryWorkspaceRepository::startTrashPruning() { _startMaintenance(false); }

void StoryWorkspaceRepository::startStartupMaintenance() { _startMaintenance(true); }

QCoro::Task<> StoryWorkspaceRepository::_runMaintenance(std::shared_ptr<StoryWorkspaceRepository> self,
                                                        bool clearLeftovers) {
    // Runs before the pruning and only for the startup variant; startTrashPruning skips it.
    if (clearLeftovers) co_await self->initialize();
    co_await _pruneExpiredTrashWorksOnStartup(std::move(self));
}

void StoryWorkspaceRepository::_startMaintenance(bool clearLeftovers) {
    // One run at a time: a second request while one is active is dropped, not queued, even if it
    // asked for the startup work as well.
    if (_pruning) return;
    // The repository must be owned by a shared pointer, or this call throws. It comes before the
    // flag is set, so such a failure does not leave a run marked as active.
    std::shared_ptr<StoryWorkspaceRepository> self = shared_from_this();
    _pruning = true;
    // Clears an earlier stop request, which would otherwise end the new run before its first work.
    _stopPruning = false;
    detachTask(_runMaintenance(std::move(self), clearLeftovers), QStringLiteral("story_workspace_repository"));
}

// Returns once the active run has ended. Without the test it would wait for a signal that has
// already been sent or may not come. The stop request stays set until the next start.
QCoro::Task<> StoryWorkspaceRepository::stopTrashPruning() {
    _stopPruning = true;
    if (_pruning) co_await qCoro(this, &StoryWorkspaceRepository::trashPruningFinished);
}

// Sets no cut-off, so trashed works go regardless of age. It does not look at the stop flag
// either, so stopTrashPruning does not interrupt it.
QCoro::Task<> StoryWorkspaceRepository::clearTrash() {
    const SqlArgs args{SqlValue(StoryWorkStatuses::trash)};
    const QString where = QStringLiteral("\"status\" = ?");
    const QString oldestFirst = QStringLiteral("\"updated_at\" ASC, \"rowid\" ASC");
    const QList<StoryWork> trashed = co_await _database->storyWorks().selectWhere(*_database, where, args, oldestFirst);
    DeletionGuard guard;
    // A work restored while the trash is being cleared stays.
    guard.requireTrash = true;
    for (const StoryWork &work : trashed) co_await _permanentlyDeleteWork(work.id, guard);
}

// Replaces former author names with the current one and returns how many works changed. Update
// times are left alone, so a rename neither reorders the lists nor extends the time a work stays
// in the trash.
QCoro::Task<qint64> StoryWorkspaceRepository::syncLocalWorkAuthors(QString authorName, QStringList formerNames) {
    const QString author = TextRules::trim(authorName);
    if (author.isEmpty()) co_return 0;
    QStringList former;
    for (const QString &name : formerNames) {
        const QString trimmed = TextRules::trim(name);
        // For a new name "B", the former names " A ", "A", "B" and an empty one shrink to "A".
        // Leaving out the new name avoids counting works that already carry it.
        if (trimmed.isEmpty() || trimmed == author || former.contains(trimmed)) continue;
        former << trimmed;
    }
    if (former.isEmpty()) co_return 0;
    qint64 changed = 0;
    // One transaction around all chunks, so an error midway does not leave some works under the
    // old name and others under the new one.
    const std::function<QCoro::Task<>(DatabaseTransaction &)> body = [&](DatabaseTransaction &tx) -> QCoro::Task<> {
        const TableUpdates updates{TableUpdate::updated(QStringLiteral("story_works"))};
        for (const SqlArgs &chunk : table_mapping::inListChunks(former)) {
            // Only the author's own works: sample and seed works keep the names they came with.
            const QString sql = QStringLiteral("UPDATE \"story_works\" SET \"author\" = ? WHERE ") +
                                table_mapping::whereIn(QStringLiteral("author"), chunk.size(),
                                                       QStringLiteral("\"source_type\" = ?"));
            // The order follows the placeholders: the new name for SET, then the source type, then
            // the former names of this chunk.
            const SqlArgs args = SqlArgs{SqlValue(author), SqlValue(StoryWorkSourceTypes::user)} + chunk;
            // Adding up the chunks counts no work twice, since a renamed work carries the new
            // name, which is not among the former ones.
            changed += co_await tx.execute(sql, args, updates);
        }
    };
    co_await _database->transaction(body);
    co_return changed;
}

QCoro::Task<qint64> StoryWorkspaceRepository::syncLocalWorkAuthor(QString authorName, QString formerName) {
    const QStringList formerNames{formerName};
    co_return co_await syncLocalWorkAuthors(authorName, formerNames);
}

} // namespace inkvale
