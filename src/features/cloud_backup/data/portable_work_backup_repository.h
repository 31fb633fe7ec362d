#pragma once

#include "features/cloud_backup/domain/portable_work_backup_archive.h"
#include "features/cover/data/cover_storage.h"
#include "features/story/data/chapter_document_store.h"
#include "features/story/data/chapter_source_lock.h"
#include "shared/data/json_support.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace inkvale {

class StoryWorkspaceRepository;

class DatabaseTransaction;
class StoryRepository;

// A cover written for a restore: the payload's cover record, its new id and the files the
// cover storage wrote.
struct RestoredCover {
    Json record;
    QString coverId;
    CoverStorageBundle bundle;
};

// One operation at a time on one work, in the order they were asked for; a failing one
// lets the next run. Operations on different works never wait for each other.
class PortableWorkMutex {
public:
    // Waits for the operations asked for before, then runs the action; its failure is
    // passed on after the next one was let through.
    template <typename T>
    QCoro::Task<T> protect(std::function<QCoro::Task<T>()> action) {
        const std::shared_ptr<ChapterSourceMutex> tail = _tail;
        ChapterSourceLockHold hold = co_await tail->lock();
        co_return co_await action();
    }

private:
    std::shared_ptr<ChapterSourceMutex> _tail = std::make_shared<ChapterSourceMutex>();
};

// Turns one local work into a portable work backup and back. Runs on the UI thread and
// awaits the story database; the repository must outlive the tasks it starts.
//
// A capture holds one story transaction from the first read to the end, file reads
// included, so its rows are one consistent state; saves wait behind it (they take their
// chapter lock first and then their transaction, and a capture takes no chapter lock, so
// the two never deadlock). A restore stages every file under a new name first and
// replaces the rows in one transaction, the single commit point.
class PortableWorkBackupRepository {
public:
    using StillCurrent = std::function<void()>;

    // Without a cover storage a work that has a cover can be neither captured nor restored.
    // The generator makes the random version-4 UUIDs of restored file names.
    PortableWorkBackupRepository(std::shared_ptr<StoryRepository> storyRepository,
                                 std::shared_ptr<CoverStorage> coverStorage = nullptr,
                                 std::function<QString()> uuidGenerator = {});
    ~PortableWorkBackupRepository();

    // A verified backup of the work as it stands, under the work's mutex. Every body must
    // match its row, every image and cover file must exist; the failures are state errors
    // ("portable_backup_chapter_source_changed", ...).
    QCoro::Task<PortableWorkBackupArchive> createBackup(QString workId);
    // The same without the mutex, for operations that hold it already.
    QCoro::Task<PortableWorkBackupArchive> _createBackupUnlocked(QString workId);

    // Replaces the local work with the archive's content (or creates it), under the work's
    // mutex: keeps the work as it was in the safety row "cloud_backup.safety.<workId>",
    // stages bodies, images and the cover under new names, calls `stillCurrent` right before
    // and inside the replacement transaction. Every failure after the safety backup rolls
    // back what was staged; the rows stay as they were and the safety row stays.
    QCoro::Task<> restoreBackup(PortableWorkBackupArchive archive, StillCurrent stillCurrent, QString workId);
    // The stored safety backup of the work, verified, or nothing without one.
    QCoro::Task<std::optional<PortableWorkBackupArchive>> readSafetyBackup(QString workId);

    static QString safetyBackupKey(const QString &workId) { return QStringLiteral("cloud_backup.safety.") + workId; }

    // Keeps the replaced text of a chapter where the author can open it (its history), after
    // a restore over an existing work has committed; the chapter then holds the archive's
    // text. Without one the replaced texts are only in the safety row.
    using ReplacedChapterKeeper = std::function<QCoro::Task<>(QString chapterId, QString markdown)>;
    ReplacedChapterKeeper keepReplacedChapter;

    // The commit step of a restore: in one transaction, deletes every row of the work that a
    // backup carries (and its content snapshots), writes the payload's rows in their place
    // with the chapters on their staged documents and the work on the restored cover, and
    // calls `stillCurrent` last (its failure rolls everything back). Only after the commit
    // go the files no row of the work names any more: the removed snapshots' documents, the
    // replaced chapters' documents, the replaced cover and the `replacedAssets` (images of
    // the replaced bodies, relative to the work folder); failures are ignored. Before the
    // transaction: "portable_backup_payload_invalid" for a payload without a work object,
    // a work id or chapter id that cannot name a file; "portable_backup_work_mismatch" for
    // a work record of another id.
    QCoro::Task<> _replaceWorkRows(StillCurrent stillCurrent, QHash<QString, ChapterDocumentRef> stagedDocuments,
                                   std::optional<RestoredCover> restoredCover, Json payload, QString workId,
                                   QStringList replacedAssets = {});

    // The design document with every JSON text equal to `sourcePath` replaced by `newPath`
    // (values only, never keys), compactly encoded; "portable_backup_cover_background_reference_missing"
    // when there was none.
    static QString _replaceBackgroundReference(const QString &designJson, const QString &sourcePath,
                                               const QString &newPath);

    std::shared_ptr<PortableWorkMutex> _mutexFor(const QString &workId);

private:
    enum class CaptureMode {
        // Every check of an upload.
        strict,
        // The safety copy before a restore: the work as it stands. A body that differs from
        // its row is carried as read; a missing body, image or cover file is left out and
        // named on the debug console.
        asItStands,
    };
    struct Staging;

    QCoro::Task<PortableWorkBackupArchive> _capture(QString workId, CaptureMode mode);
    QCoro::Task<PortableWorkBackupArchive> _captureBackup(DatabaseTransaction &tx, QString workId, CaptureMode mode);
    QCoro::Task<> _restoreUnlocked(PortableWorkBackupArchive archive, StillCurrent stillCurrent, QString workId);
    QCoro::Task<> _saveSafetyBackup(QString workId, PortableWorkBackupArchive safety);
    QCoro::Task<> _assertNoOrphanChapters(const Json &payload, QString workId);
    // Each image reference of the backup with the absolute path of its staged copy.
    QCoro::Task<QList<std::pair<QString, QString>>> _stageChapterAssets(const PortableWorkBackupArchive &archive,
                                                                       const Json &payload, QString workId,
                                                                       Staging &staging);
    // Writes every chapter body under a new document id into `staging`.
    QCoro::Task<> _writeChapterObjects(const PortableWorkBackupArchive &archive, const Json &payload,
                                       const QList<std::pair<QString, QString>> &assets, QString workId,
                                       Staging &staging);
    QCoro::Task<std::optional<RestoredCover>> _stageCover(const PortableWorkBackupArchive &archive,
                                                          const Json &payload, QString workId, Staging &staging);
    QCoro::Task<> _rollBack(const Json &payload, QString workId, bool workExisted, const Staging &staging);

    std::shared_ptr<StoryRepository> _storyRepository;
    std::shared_ptr<CoverStorage> _coverStorage;
    std::function<QString()> _uuidGenerator;
    QHash<QString, std::shared_ptr<PortableWorkMutex>> _mutexes;
};

// Wires the restore so that each chapter whose text it replaces keeps this device's text as a
// version in its history ("before_cloud_restore"), readable in the chapter's history sheet.
void keepReplacedChaptersInHistory(PortableWorkBackupRepository &backups, std::shared_ptr<StoryWorkspaceRepository> workspace);

} // namespace inkvale
