/*
 * Clears away files that interrupted writes and imports left on disk, turns stored work rows into
 * PlumetWork values, and decides which kinds of works the library shows. The cleanup compares the
 * disk with what the database still names, so the database has the last word on what stays. A
 * work's settings are partly columns and partly prefixed tags, which the mapping pulls apart.
 * Times come from the story repository's clock, except in the cleanup.
 */
#include "features/story/data/story_workspace_repository.h"

#include "app/diagnostics/app_diagnostics.h"
#include "data/database/app_database.h"
#include "data/database/story_works_table.h"
#include "features/story/data/chapter_document_store.h"
#include "features/stats/data/stats_repository.h"
#include "features/stats/data/writing_stat_provider.h"
#include "features/story/data/story_repository.h"
#include "data/database/story_work_source_types.h"
#include "features/story/domain/work_config_tags.h"


namespace inkvale {

// The story repository must not be null, as its clock is read here. That read goes through the
// member because the parameter has already been moved from, so _storyRepository has to be declared
// before _writingStatProvider. The environment configuration is built even when one is passed in,
// since value_or evaluates its argument first.
StoryWorkspaceRepository::StoryWorkspaceRepository(std::shared_ptr<AppDatabase> database,
                                                   std::shared_ptr<StoryRepository> storyRepository,
                                                   std::shared_ptr<CoverStorage> coverStorage,
                                                   std::optional<DevSeedConfig> devSeedConfig)
    : _database(std::move(database)), _storyRepository(std::move(storyRepository)),
      _coverStorage(std::move(coverStorage)), _devSeedConfig(devSeedConfig.value_or(DevSeedConfig::fromEnvironment())),
      _writingStatProvider(
          std::make_shared<WritingStatProvider>(std::make_shared<StatsRepository>(nullptr, _storyRepository->clock()))) {}

StoryWorkspaceRepository::~StoryWorkspaceRepository() = default;

// A failure anywhere ends the remaining cleanup but is logged instead of thrown, so the caller
// carries on. Removals made before it stay done.
QCoro::Task<> StoryWorkspaceRepository::initialize() {
    std::exception_ptr failure;
    try {
        // Files written from here on are this run's own and are never looked at; file times
        // come from the real clock, so this one does too.
        const QDateTime before = QDateTime::currentDateTimeUtc();
        const QString sql = QStringLiteral("SELECT \"id\" FROM \"story_content_snapshots\"");
        const SqlRows rows = co_await _database->select(sql);
        QSet<QString> snapshotIds;
        snapshotIds.reserve(rows.size());
        for (qsizetype i = 0; i < rows.size(); ++i) snapshotIds.insert(rows.at(i, 0).text());
        // The restored bodies chapter rows name; other restored bodies are a killed restore's.
        const QString restoredSql = QStringLiteral(
            "SELECT \"content_path\" FROM \"story_chapters\" WHERE \"content_path\" LIKE '%.restore.%'");
        const SqlRows restoredRows = co_await _database->select(restoredSql);
        QSet<QString> restoredBodies;
        for (qsizetype i = 0; i < restoredRows.size(); ++i) {
            // Stored paths may use either separator, so they are unified before the file name is
            // cut off: "a\b\c.restore.1" yields "c.restore.1".
            QString path = restoredRows.at(i, 0).text();
            path.replace(QLatin1Char('\\'), QLatin1Char('/'));
            restoredBodies.insert(path.section(QLatin1Char('/'), -1));
        }
        // Both sets must be complete before this call, since they tell the store which files the
        // database still refers to. If either query throws, this removal is never reached.
        const int removed = co_await _storyRepository->documentStore().removeInterruptedWriteLeftovers(
            snapshotIds, before, restoredBodies);
        if (removed > 0) {
            AppDiagnostics::logFlow(QStringLiteral("workspace"),
                                    QStringLiteral("removed %1 leftover files of interrupted writes").arg(removed));
        }
        // A whole-book import that never committed left a marked folder no work names.
        ChapterDocumentStore &store = _storyRepository->documentStore();
        const QStringList marked = co_await store.pendingImportWorkIds(before);
        int abandoned = 0;
        for (const QString &workId : marked) {
            const SqlValue key(workId);
            // A row means the import did commit and only its mark was left, so the mark goes and
            // the files stay. Without a row the whole folder goes. A lookup that throws leaves the
            // loop before either happens.
            if (co_await _database->storyWorks().findByKey(*_database, key)) {
                co_await store.clearImportPending(workId);
            } else {
                co_await store.deleteWorkFiles(workId);
                ++abandoned;
            }
        }
        if (abandoned > 0) {
            AppDiagnostics::logFlow(QStringLiteral("workspace"),
                                    QStringLiteral("removed the files of %1 imports that never finished").arg(abandoned));
        }
    } catch (...) {
        failure = std::current_exception();
    }
    _logCleanupFailure(failure);
}

qint64 StoryWorkspaceRepository::_nowMicros() const { return _storyRepository->clock()->nowMicros(); }

qint64 StoryWorkspaceRepository::_nowMs() const { return _storyRepository->clock()->nowMs(); }

void StoryWorkspaceRepository::_logCleanupFailure(std::exception_ptr failure) {
    if (failure) AppDiagnostics::logError(failure, std::nullopt, QStringLiteral("story_workspace_repository"));
}

// Null means there is no such row. Archived and trashed works are returned as well, and the caller
// tells them apart by isArchived and trashedAt.
QCoro::Task<std::optional<PlumetWork>> StoryWorkspaceRepository::getWork(QString workId) {
    const SqlValue key(workId);
    const std::optional<StoryWork> row = co_await _database->storyWorks().findByKey(*_database, key);
    if (!row) co_return std::nullopt;
    co_return _mapWork(*row);
}

PlumetWork StoryWorkspaceRepository::_mapWork(const StoryWork &row) {
    const QStringList tags = decodeWorkTags(row.tagsJson);
    PlumetWork work;
    work.id = row.id;
    work.title = row.title;
    work.author = row.author;
    // A row without a genre is treated as a long novel, so the field isn't left empty.
    work.primaryGenre = row.primaryGenre.isEmpty() ? toStorage(PlumetGenre::longNovel) : row.primaryGenre;
    work.wordCount = row.wordCount;
    work.isModelEssay = row.sourceType == StoryWorkSourceTypes::modelEssay;
    work.typeTag = extractTaggedValue(tags, WorkConfigTags::typePrefix);
    work.estimatedWords = extractTaggedValue(tags, WorkConfigTags::estimatedWordsPrefix);
    // This tag has no value: its mere presence switches numbering on. The neighbouring settings
    // are a prefix followed by their value.
    work.autoChapterNumbering = tags.contains(WorkConfigTags::autoChapterNumbering);
    work.chapterNumberStyle = extractTaggedValue(tags, WorkConfigTags::chapterNumberStylePrefix)
                                  .value_or(QStringLiteral("chapter-arabic"));
    work.plannedWordsPerChapter = row.plannedWordsPerChapter;
    work.coverUri = row.coverUri.value_or(QString());
    work.chapterCount = row.chapterCount;
    work.currentChapterCount = row.chapterCount;
    work.summary = row.summary;
    work.isArchived = row.status == StoryWorkStatuses::archived;
    // The row's last update stands in for the time of trashing, so a later change to updatedAt on
    // a trashed work would shift that time too.
    if (row.status == StoryWorkStatuses::trash) work.trashedAt = row.updatedAt;
    work.updatedAt = row.updatedAt;
    return work;
}

bool StoryWorkspaceRepository::_requiresSingleBody(PlumetGenre genre) {
    return !PlumetGenreCapabilities::of(genre).multipleChapters;
}

// Seed works are listed only while a development seed profile is active. Works of other source
// types, model essays among them, are not in this list.
QStringList StoryWorkspaceRepository::_libraryVisibleSourceTypes() const {
    QStringList types{StoryWorkSourceTypes::user};
    if (_devSeedConfig.profile != DevSeedProfile::none) types << StoryWorkSourceTypes::seed;
    return types;
}

} // namespace inkvale
