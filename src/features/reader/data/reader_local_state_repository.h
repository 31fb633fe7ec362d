#pragma once

#include "app/platform/app_clock.h"
#include "features/reader/domain/reader_records.h"
#include "features/reader/domain/reader_style_state.h"

#include <QHash>
#include <QList>
#include <QString>

#include <functional>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace inkvale {

class AppDatabase;

// The reader's stored state: per work the reading position, bookmarks and annotations, and
// one reading style. Unreadable stored values read as none or empty; database failures
// reach the caller. An upsert or removal reads, changes and writes back a work's whole
// list as one step, so overlapping changes of one work all take effect.
class ReaderLocalStateRepository {
public:
    virtual ~ReaderLocalStateRepository() = default;

    virtual QCoro::Task<std::optional<ReaderProgressSnapshot>> loadProgress(QString workId) = 0;
    virtual QCoro::Task<> saveProgress(ReaderProgressSnapshot snapshot) = 0;
    virtual QCoro::Task<QList<ReaderBookmarkSnapshot>> loadBookmarks(QString workId) = 0;
    // Adds it, or replaces the bookmark with the same id.
    virtual QCoro::Task<> upsertBookmark(ReaderBookmarkSnapshot bookmark) = 0;
    // Removes every bookmark with that id.
    virtual QCoro::Task<> removeBookmark(QString bookmarkId, QString workId) = 0;
    virtual QCoro::Task<QList<ReaderAnnotationSnapshot>> loadAnnotations(QString workId) = 0;
    virtual QCoro::Task<> upsertAnnotation(ReaderAnnotationSnapshot annotation) = 0;
    virtual QCoro::Task<> removeAnnotation(QString annotationId, QString workId) = 0;
    virtual QCoro::Task<std::optional<ReaderStyleState>> loadStyle() = 0;
    virtual QCoro::Task<> saveStyle(ReaderStyleState style) = 0;
};

// The state as rows of the application settings table, one JSON text per item:
// "reader.progress.<workId>", "reader.bookmarks.<workId>", "reader.annotations.<workId>"
// and "reader.style.global". Lists are kept sorted newest first. A list row that does not read
// whole is copied to "reader.unreadable.<annotations|bookmarks>.<workId>.<ms>" before a change
// overwrites it.
class DatabaseReaderLocalStateRepository final : public ReaderLocalStateRepository {
public:
    static constexpr QLatin1StringView progressKeyPrefix{"reader.progress."};
    static constexpr QLatin1StringView bookmarksKeyPrefix{"reader.bookmarks."};
    static constexpr QLatin1StringView annotationsKeyPrefix{"reader.annotations."};
    static constexpr QLatin1StringView styleKey{"reader.style.global"};
    static constexpr QLatin1StringView remoteStoreMigrationKey{"reader.migration.remoteStoreKeyV2"};

    explicit DatabaseReaderLocalStateRepository(std::shared_ptr<AppDatabase> database,
                                                std::shared_ptr<AppClock> clock = AppClock::system());

    QCoro::Task<std::optional<ReaderProgressSnapshot>> loadProgress(QString workId) override;
    QCoro::Task<> saveProgress(ReaderProgressSnapshot snapshot) override;
    QCoro::Task<QList<ReaderBookmarkSnapshot>> loadBookmarks(QString workId) override;
    QCoro::Task<> upsertBookmark(ReaderBookmarkSnapshot bookmark) override;
    QCoro::Task<> removeBookmark(QString bookmarkId, QString workId) override;
    QCoro::Task<QList<ReaderAnnotationSnapshot>> loadAnnotations(QString workId) override;
    QCoro::Task<> upsertAnnotation(ReaderAnnotationSnapshot annotation) override;
    QCoro::Task<> removeAnnotation(QString annotationId, QString workId) override;
    QCoro::Task<std::optional<ReaderStyleState>> loadStyle() override;
    QCoro::Task<> saveStyle(ReaderStyleState style) override;

    // Writes the one-time marker "true" when it is absent; nothing else.
    QCoro::Task<> migrateObsoleteRemoteStoreKeys();

private:
    QCoro::Task<std::optional<QString>> _read(QString key);
    QCoro::Task<> _write(QString key, QString valueJson);

    // Bookmarks and annotations are both a work's list under one key; `Kind` names the key
    // prefix, the JSON forms and the time the list is sorted by.
    template <typename Kind>
    QCoro::Task<QList<typename Kind::Item>> _loadList(QString workId);
    template <typename Kind>
    QCoro::Task<> _changeList(QString workId, std::function<void(QList<typename Kind::Item> &)> change);
    template <typename Kind>
    QCoro::Task<> _upsertInList(typename Kind::Item item);
    template <typename Kind>
    QCoro::Task<> _removeFromList(QString itemId, QString workId);

    std::shared_ptr<AppDatabase> _database;
    std::shared_ptr<AppClock> _clock;
};

// The same state in maps for the life of the object. Lists keep the order of the latest
// upserts first; nothing is sorted.
class MemoryReaderLocalStateRepository final : public ReaderLocalStateRepository {
public:
    QCoro::Task<std::optional<ReaderProgressSnapshot>> loadProgress(QString workId) override;
    QCoro::Task<> saveProgress(ReaderProgressSnapshot snapshot) override;
    QCoro::Task<QList<ReaderBookmarkSnapshot>> loadBookmarks(QString workId) override;
    QCoro::Task<> upsertBookmark(ReaderBookmarkSnapshot bookmark) override;
    QCoro::Task<> removeBookmark(QString bookmarkId, QString workId) override;
    QCoro::Task<QList<ReaderAnnotationSnapshot>> loadAnnotations(QString workId) override;
    QCoro::Task<> upsertAnnotation(ReaderAnnotationSnapshot annotation) override;
    QCoro::Task<> removeAnnotation(QString annotationId, QString workId) override;
    QCoro::Task<std::optional<ReaderStyleState>> loadStyle() override;
    QCoro::Task<> saveStyle(ReaderStyleState style) override;

private:
    QHash<QString, ReaderProgressSnapshot> _progress;
    QHash<QString, QList<ReaderBookmarkSnapshot>> _bookmarks;
    QHash<QString, QList<ReaderAnnotationSnapshot>> _annotations;
    std::optional<ReaderStyleState> _style;
};

// The reader-state work id of an online-store work, per account: "remote-store:<storeItemId>:<accountId>",
// the account trimmed, "anonymous" when absent or blank.
QString remoteStoreReaderStateWorkId(const std::optional<QString> &accountId, const QString &storeItemId);

} // namespace inkvale
