#pragma once

#include "data/database/story_chapters_table.h"
#include "data/database/story_content_snapshots_table.h"
#include "data/database/story_work_covers_table.h"
#include "data/database/story_works_table.h"
#include "features/cover/data/cover_storage.h"
#include "features/dev_seed/domain/dev_seed_config.h"
#include "features/story/domain/plumet_chapter.h"
#include "features/story/domain/plumet_types.h"
#include "features/story/domain/plumet_work.h"
#include "features/story/data/story_chapter_draft.h"
#include "features/story/data/story_list_watch.h"
#include "shared/data/json_support.h"

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace inkvale {

class AppDatabase;
class DatabaseExecutor;
class StoryRepository;
class WritingStatProvider;

// The named values of updateWorkDraftMetadata.
struct WorkDraftMetadataUpdate {
    QString workId;
    QString title;
    QString summary;
    QString primaryGenre;
    bool autoChapterNumbering = false;
    // Empty for no style tag.
    QString chapterNumberStyle;
    std::optional<QString> estimatedWords;
    // None leaves the column as it is.
    std::optional<qint64> plannedWordsPerChapter;
    std::optional<QString> typeTag;
};

// The named values of saveWorkCover.
struct WorkCoverSave {
    QString workId;
    QString coverId;
    QString designJson;
    QByteArray imagePng;
    QByteArray thumbnailPng;
    // Written key by key over the metadata already stored.
    Json metadata = Json::object();
    // A cover made for the author (the automatic one) lands only while the work has none:
    // a cover the author stored in the meantime stays, decided inside the save's transaction.
    bool onlyIfAbsent = false;
};

// The work under which writing statistics are recorded.
struct WritingStatScope {
    QString workId;

    bool operator==(const WritingStatScope &) const = default;
};

// The works-library facade that screens and flows reach works and chapters through. It
// wraps the one StoryRepository (handed to screens that need more), gives out library
// records (PlumetWork, PlumetChapter) instead of rows, and adds what the library needs
// around them: work lists and their watches, status changes and the trash, history
// snapshots, covers and writing statistics. The library module builds it once and
// registers it; the story repository itself is not registered.
//
// Method groups live in several source files (story_workspace_repository_*.cpp). Everything
// runs on the UI thread and awaits the database. Files are deleted only after the
// transaction that stops referring to them has committed: a failed commit then leaves an
// orphan file at worst, never a row pointing at nothing.
class StoryWorkspaceRepository : public QObject, public std::enable_shared_from_this<StoryWorkspaceRepository> {
    Q_OBJECT
public:
    static constexpr qint64 trashRetentionMs = qint64(7'776'000) * 1000;
    static constexpr qint64 defaultSnapshotRetentionCount = 5;

    // Without a cover storage, saving a cover fails, cover reads give nothing and deleting a
    // cover removes only its row. The seed configuration defaults to the build's.
    StoryWorkspaceRepository(std::shared_ptr<AppDatabase> database, std::shared_ptr<StoryRepository> storyRepository,
                             std::shared_ptr<CoverStorage> coverStorage = nullptr,
                             std::optional<DevSeedConfig> devSeedConfig = std::nullopt);
    ~StoryWorkspaceRepository() override;

    AppDatabase &database() const { return *_database; }
    StoryRepository &storyRepository() const { return *_storyRepository; }
    const std::shared_ptr<StoryRepository> &sharedStoryRepository() const { return _storyRepository; }
    // None on platforms without cover files; screens test it before asking for images.
    CoverStorage *coverStorage() const { return _coverStorage.get(); }
    // The same for holders that outlive a call, such as the backup repository.
    const std::shared_ptr<CoverStorage> &sharedCoverStorage() const { return _coverStorage; }
    const DevSeedConfig &devSeedConfig() const { return _devSeedConfig; }
    WritingStatProvider &writingStatProvider() const { return *_writingStatProvider; }

    // Clears what a run that died mid-write left in the works' folders (temporary files of
    // interrupted replaces, snapshot documents whose row never committed); files written after
    // it began are this run's own and stay, so writes may run beside it. A failure is logged,
    // never passed on. The library module runs it through startStartupMaintenance.
    QCoro::Task<> initialize();

    // ---- The class and the work record
    QCoro::Task<std::optional<PlumetWork>> getWork(QString workId);
    static PlumetWork _mapWork(const StoryWork &row);
    // Medium-short works and articles keep a single body chapter.
    static bool _requiresSingleBody(PlumetGenre genre);
    // ["user"], plus "seed" when the build shows developer seed data.
    QStringList _libraryVisibleSourceTypes() const;

    // ---- Works, lists, status and trash
    // Active works (neither archived nor trashed) of every source type, newest change first.
    std::unique_ptr<StoryListWatch<PlumetWork>> watchActiveWorks();
    // The 8 most recently changed active works of the visible source types.
    std::unique_ptr<StoryListWatch<PlumetWork>> watchRecentWorks();
    // The `limit` most recently changed active works that are not samples, of every other
    // source type.
    std::unique_ptr<StoryListWatch<PlumetWork>> watchNewestActiveWorks(int limit);
    // Active works of the visible source types whose stored genre is the genre's storage name.
    std::unique_ptr<StoryListWatch<PlumetWork>> watchWorksByGenre(PlumetGenre genre);
    std::unique_ptr<StoryListWatch<PlumetWork>> watchArchivedWorks();
    std::unique_ptr<StoryListWatch<PlumetWork>> watchTrashWorks();
    // Active sample works by title.
    std::unique_ptr<StoryListWatch<PlumetWork>> watchModelEssayWorks();
    // The active work whose stored title equals the trimmed title; none for a blank title
    // (without a query).
    QCoro::Task<std::optional<PlumetWork>> findActiveWorkByTitle(QString title);
    // Creates the work (with its one "正文" chapter for single-body genres) and its default
    // writing norms; the record is the new row's, counted before that chapter.
    QCoro::Task<PlumetWork> createWork(PlumetWorkDraft draft);
    // Creates the work already configured (the tags and the planned words per chapter of
    // `settings`; its work id, title, summary and genre are the draft's), with its "正文"
    // chapter for single-body genres and its default writing norms, in one transaction: after
    // a failure no row remains. Records the body chapter as createWork does.
    QCoro::Task<PlumetWork> createConfiguredWork(PlumetWorkDraft draft, WorkDraftMetadataUpdate settings);
    // The same holding imported body chapters, stored in the same step (files first; removed
    // again on failure). A single-body genre takes at most one chapter, which becomes its body
    // chapter; none gives the empty "正文". Records no writing statistics: an imported book is
    // not today's writing.
    QCoro::Task<PlumetWork> importConfiguredWork(PlumetWorkDraft draft, WorkDraftMetadataUpdate settings,
                                                 QList<StoryChapterImport> chapters,
                                                 StoryImportBodyProgress onBodyWritten = {});
    QCoro::Task<PlumetWork> _storeConfiguredWork(PlumetWorkDraft draft, WorkDraftMetadataUpdate settings,
                                                 QList<StoryChapterImport> chapters,
                                                 StoryImportBodyProgress onBodyWritten);
    // The draft's trimmed author; else nothing for sample and seed works; else the local
    // author name from the profile settings.
    QCoro::Task<QString> _resolveDraftAuthor(PlumetWorkDraft draft);
    // The settings rows among `keys` whose value is a JSON text, decoded.
    QCoro::Task<QHash<QString, QString>> _readSettingStrings(QStringList keys);
    // Title, summary, genre, the four configuration tags (free tags keep their order) and,
    // when given, the planned words per chapter. A missing work is left alone.
    QCoro::Task<> updateWorkDraftMetadata(WorkDraftMetadataUpdate update);
    static QStringList _buildWorkTags(const QStringList &existing, const std::optional<QString> &typeTag,
                                      const std::optional<QString> &estimatedWords, bool autoChapterNumbering,
                                      const QString &chapterNumberStyle);
    QCoro::Task<> archiveWork(QString workId);
    // Moves the work to the trash.
    QCoro::Task<> deleteWork(QString workId);
    QCoro::Task<> unarchiveWork(QString workId);
    QCoro::Task<> restoreWork(QString workId);
    QCoro::Task<> _updateWorkStatus(QString workId, QString status);
    // Removes the work with every row that hangs on it in one transaction, then its cover
    // files and its folder of chapter files. A missing work is nothing.
    QCoro::Task<> permanentlyDeleteWork(QString workId);
    // Permanently deletes every trashed work whose last change is 90 days or more ago. Each
    // deletion checks again, inside its transaction, that the work is still in the trash and
    // old enough, and never takes a work whose time lies in the future.
    QCoro::Task<> pruneExpiredTrashWorks();
    // Starts pruneExpiredTrashWorks without waiting for it; its failure is logged. Needs the
    // repository to be owned by a shared pointer (it stays alive until the pruning ends).
    void startTrashPruning();
    // The start's upkeep, without holding the start up: initialize, then the trash pruning.
    // A data folder of thousands of chapter files takes a while to walk. stopTrashPruning
    // waits for both; trashPruningFinished follows both.
    void startStartupMaintenance();
    // Stops a running pruning after the work it is deleting and waits for it.
    QCoro::Task<> stopTrashPruning();
    // Permanently deletes every work that is (still) in the trash.
    QCoro::Task<> clearTrash();
    // Renames the author on every work whose author is one of the former names (trimmed;
    // blank ones and the new name itself skipped), leaving updated_at. The number changed.
    QCoro::Task<qint64> syncLocalWorkAuthors(QString authorName, QStringList formerNames);
    QCoro::Task<qint64> syncLocalWorkAuthor(QString authorName, QString formerName);

    // ---- Chapters, documents and writing statistics
    QCoro::Task<QList<PlumetChapter>> listChapters(QString workId);
    std::unique_ptr<StoryListWatch<PlumetChapter>> watchChapters(QString workId);
    QCoro::Task<std::optional<PlumetChapter>> getChapter(QString chapterId);
    // Refuses a second chapter of a single-body work and special chapters where the genre
    // has none; records one created chapter for works that count.
    QCoro::Task<PlumetChapter> addChapter(QString title, QString workId,
                                          PlumetChapterKind kind = PlumetChapterKind::chapter);
    // Adds imported body chapters in one step (StoryRepository::importChapters): all of them or
    // none. A single-body work takes none (the state error of addChapter). Records no writing
    // statistics.
    QCoro::Task<QList<PlumetChapter>> importChapters(QString workId, QList<StoryChapterImport> chapters,
                                                     StoryImportBodyProgress onBodyWritten = {});
    QCoro::Task<PlumetChapter> renameChapter(QString chapterId, QString title);
    QCoro::Task<PlumetChapter> updateChapterMetadata(QString chapterId, QString summary, QString title);
    QCoro::Task<> deleteChapter(QString chapterId);
    QCoro::Task<std::optional<PlumetDocument>> getChapterDocument(QString chapterId);
    QCoro::Task<std::optional<QString>> getChapterMarkdownDocument(QString chapterId);
    // Saves the body; when `wordCount` rose above the chapter's stored count, records the
    // increase for today under the work and emits writingStatsChanges once.
    QCoro::Task<> saveChapterMarkdownDocument(QString chapterId, QString markdown, QString plainText = {},
                                              std::optional<qint64> wordCount = std::nullopt,
                                              std::optional<QString> workId = std::nullopt);
    QCoro::Task<QString> loadOutlineBookSummary(QString workId);
    // Whether writing statistics are kept for the work: it exists and is no sample or seed work.
    QCoro::Task<bool> _shouldRecordWritingStatsForWork(QString workId);
    QCoro::Task<std::optional<WritingStatScope>> _resolveWritingStatScope(QString chapterId,
                                                                          std::optional<QString> workId);

    // ---- History snapshots
    // Keeps the Markdown as a snapshot of the chapter unless it equals the newest one, then
    // keeps only the newest retention-count snapshots. Silent when the chapter is missing or
    // the file cannot be written (logged), unless `required`: a safety copy taken before the
    // text is replaced then fails with the write's error, so nothing is replaced without it.
    QCoro::Task<> saveChapterSnapshot(QString chapterId, QString markdown,
                                      QString reason = QStringLiteral("autosave"), bool required = false);
    QCoro::Task<qint64> loadSnapshotRetentionCount();
    QCoro::Task<qint64> _loadSnapshotRetentionCount() { return loadSnapshotRetentionCount(); }
    // The retention count a stored setting value gives: a positive integer as it is, another
    // number truncated when that is positive, anything else 5.
    static qint64 snapshotRetentionCountFrom(const std::optional<QString> &valueJson);
    // Newest first.
    QCoro::Task<QList<ChapterSnapshotVersion>> listChapterSnapshots(QString chapterId);
    QCoro::Task<std::optional<ChapterSnapshotVersion>> getLatestChapterSnapshotVersion(QString chapterId);
    QCoro::Task<std::optional<QString>> getLatestChapterSnapshotMarkdown(QString chapterId);
    QCoro::Task<std::optional<QString>> readChapterSnapshotMarkdown(QString snapshotId);
    // "<chapterId>.snapshot.<snapshotId>", a Markdown document beside the chapter's body.
    static QString snapshotDocumentId(const QString &chapterId, const QString &snapshotId);
    static QString _hashString(const QString &text);

    // ---- Covers
    QCoro::Task<std::optional<StoryWorkCover>> getWorkCoverIndex(QString workId);
    // Stores the files (under a fresh cover id, "<workId>_<µs>", when the requested one is the
    // current one), then points the row and the work's cover_uri at them and removes the files
    // of the cover it replaced; a failed commit removes the new files again. Fails with
    // the refusal `coverStorageUnavailable` without a storage.
    QCoro::Task<StoryWorkCover> saveWorkCover(WorkCoverSave save);
    // The stored metadata object; an empty one when there is none or it is unreadable.
    QCoro::Task<Json> readWorkCoverMetadata(QString workId);
    QCoro::Task<> mergeWorkCoverMetadata(QString workId, Json metadata);
    QCoro::Task<std::optional<QString>> readWorkCoverDesignJson(QString workId);
    QCoro::Task<std::optional<QByteArray>> readWorkCoverImageBytes(QString workId);
    QCoro::Task<std::optional<QByteArray>> readWorkCoverThumbnailBytes(QString workId);
    // Clears the row and the work's cover_uri, then deletes the cover's files.
    QCoro::Task<> deleteWorkCover(QString workId);
    // "opfs" for a path of the browser's private file system, else "file".
    static QString _coverStorageType(const QString &absolutePath);

signals:
    // After words were recorded for today by a body save.
    void writingStatsChanges();
    // After a cover of the work was stored or removed: every view of the work's cover reads it
    // again.
    void workCoverChanged(const QString &workId);
    void trashPruningFinished();

private:
    // Which works a permanent deletion may take, checked inside its transaction.
    struct DeletionGuard {
        bool requireTrash = false;
        std::optional<qint64> cutoffMs;
    };

    qint64 _nowMicros() const;
    qint64 _nowMs() const;
    // Every list watch reads story_works; the SQL selects whole rows.
    std::unique_ptr<StoryListWatch<PlumetWork>> _watchWorks(QString where, SqlArgs args, QString orderBy,
                                                            std::optional<int> limit = std::nullopt);
    static QList<PlumetChapter> _mapChapters(const QList<StoryChapter> &rows);
    static PlumetChapter _mapChapter(const StoryChapter &row);
    static ChapterSnapshotVersion _mapSnapshot(const StoryContentSnapshot &row);
    // True when the work was deleted.
    QCoro::Task<bool> _permanentlyDeleteWork(QString workId, DeletionGuard guard);
    QCoro::Task<std::optional<QString>> _readSnapshotMarkdown(StoryContentSnapshot row);
    QCoro::Task<> _deleteSnapshotFiles(QList<StoryContentSnapshot> rows);
    QCoro::Task<std::optional<QByteArray>> _readCoverAsset(QString workId, CoverAssetKind kind);
    QString _freshCoverId(const QString &workId, const QString &currentId) const;
    QCoro::Task<> _deleteSupersededCover(std::shared_ptr<CoverStorage> storage, QString workId, QString coverId,
                                         QString newDesignJson);
    // Logs a failed file clean-up after a commit: the rows are gone either way.
    static void _logCleanupFailure(std::exception_ptr failure);
    static QCoro::Task<> _pruneExpiredTrashWorksOnStartup(std::shared_ptr<StoryWorkspaceRepository> self);
    // The upkeep behind both starters; the leftovers' walk first when asked.
    static QCoro::Task<> _runMaintenance(std::shared_ptr<StoryWorkspaceRepository> self, bool clearLeftovers);
    void _startMaintenance(bool clearLeftovers);

    std::shared_ptr<AppDatabase> _database;
    std::shared_ptr<StoryRepository> _storyRepository;
    std::shared_ptr<CoverStorage> _coverStorage;
    DevSeedConfig _devSeedConfig;
    std::shared_ptr<WritingStatProvider> _writingStatProvider;
    bool _pruning = false;
    bool _stopPruning = false;
};

} // namespace inkvale
