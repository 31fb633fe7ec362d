#include "features/reader/data/reader_local_state_repository.h"

#include "data/database/app_database.h"
#include "data/database/app_settings_entries_table.h"
#include "features/reader/data/reader_state_json.h"
#include "shared/domain/text_rules.h"

#include <QDateTime>

#include <algorithm>

namespace inkvale {

DatabaseReaderLocalStateRepository::DatabaseReaderLocalStateRepository(std::shared_ptr<AppDatabase> database)
    : _database(std::move(database)) {}

QCoro::Task<std::optional<QString>> DatabaseReaderLocalStateRepository::_read(QString key) {
    const std::optional<AppSettingsEntry> row = co_await _database->appSettingsEntries().getByKey(*_database, key);
    if (!row) co_return std::nullopt;
    co_return row->valueJson;
}

QCoro::Task<> DatabaseReaderLocalStateRepository::_write(QString key, QString valueJson) {
    const AppSettingsEntriesCompanion change =
        AppSettingsEntriesCompanion::insert(key, valueJson, QDateTime::currentMSecsSinceEpoch());
    co_await _database->appSettingsEntries().upsert(*_database, change);
}

// Replaces the entry with the same id and keeps the list newest first; equal times keep
// the new entry ahead.
template <typename Item, typename TimeOf>
QList<Item> readerStateUpsertNewestFirst(const QList<Item> &stored, const Item &item, TimeOf timeOf) {
    QList<Item> list{item};
    for (const Item &old : stored) {
        if (old.id != item.id) list << old;
    }
    std::stable_sort(list.begin(), list.end(), [&timeOf](const Item &a, const Item &b) { return timeOf(a) > timeOf(b); });
    return list;
}

QCoro::Task<std::optional<ReaderProgressSnapshot>> DatabaseReaderLocalStateRepository::loadProgress(QString workId) {
    const std::optional<QString> text = co_await _read(progressKeyPrefix + workId);
    if (!text) co_return std::nullopt;
    co_return reader_state_json::progressFromText(*text, workId);
}

QCoro::Task<> DatabaseReaderLocalStateRepository::saveProgress(ReaderProgressSnapshot snapshot) {
    const QString key = progressKeyPrefix + snapshot.workId;
    const QString value = json::dump(reader_state_json::progressToJson(snapshot));
    co_await _write(key, value);
}

QCoro::Task<QList<ReaderBookmarkSnapshot>> DatabaseReaderLocalStateRepository::loadBookmarks(QString workId) {
    const std::optional<QString> text = co_await _read(bookmarksKeyPrefix + workId);
    if (!text) co_return QList<ReaderBookmarkSnapshot>();
    co_return reader_state_json::bookmarksFromText(*text, workId);
}

QCoro::Task<> DatabaseReaderLocalStateRepository::upsertBookmark(ReaderBookmarkSnapshot bookmark) {
    const QList<ReaderBookmarkSnapshot> stored = co_await loadBookmarks(bookmark.workId);
    const QList<ReaderBookmarkSnapshot> list = readerStateUpsertNewestFirst(
        stored, bookmark, [](const ReaderBookmarkSnapshot &item) { return item.createdAt; });
    const QString key = bookmarksKeyPrefix + bookmark.workId;
    const QString value = json::dump(reader_state_json::bookmarksToJson(list));
    co_await _write(key, value);
}

QCoro::Task<> DatabaseReaderLocalStateRepository::removeBookmark(QString bookmarkId, QString workId) {
    QList<ReaderBookmarkSnapshot> list = co_await loadBookmarks(workId);
    list.removeIf([&bookmarkId](const ReaderBookmarkSnapshot &bookmark) { return bookmark.id == bookmarkId; });
    const QString key = bookmarksKeyPrefix + workId;
    const QString value = json::dump(reader_state_json::bookmarksToJson(list));
    co_await _write(key, value);
}

QCoro::Task<QList<ReaderAnnotationSnapshot>> DatabaseReaderLocalStateRepository::loadAnnotations(QString workId) {
    const std::optional<QString> text = co_await _read(annotationsKeyPrefix + workId);
    if (!text) co_return QList<ReaderAnnotationSnapshot>();
    co_return reader_state_json::annotationsFromText(*text, workId);
}

QCoro::Task<> DatabaseReaderLocalStateRepository::upsertAnnotation(ReaderAnnotationSnapshot annotation) {
    const QList<ReaderAnnotationSnapshot> stored = co_await loadAnnotations(annotation.workId);
    const QList<ReaderAnnotationSnapshot> list = readerStateUpsertNewestFirst(
        stored, annotation, [](const ReaderAnnotationSnapshot &item) { return item.updatedAt; });
    const QString key = annotationsKeyPrefix + annotation.workId;
    const QString value = json::dump(reader_state_json::annotationsToJson(list));
    co_await _write(key, value);
}

QCoro::Task<> DatabaseReaderLocalStateRepository::removeAnnotation(QString annotationId, QString workId) {
    QList<ReaderAnnotationSnapshot> list = co_await loadAnnotations(workId);
    list.removeIf([&annotationId](const ReaderAnnotationSnapshot &annotation) { return annotation.id == annotationId; });
    const QString key = annotationsKeyPrefix + workId;
    const QString value = json::dump(reader_state_json::annotationsToJson(list));
    co_await _write(key, value);
}

QCoro::Task<std::optional<ReaderStyleState>> DatabaseReaderLocalStateRepository::loadStyle() {
    const std::optional<QString> text = co_await _read(styleKey);
    if (!text) co_return std::nullopt;
    co_return reader_state_json::styleFromText(*text);
}

QCoro::Task<> DatabaseReaderLocalStateRepository::saveStyle(ReaderStyleState style) {
    const QString value = json::dump(reader_state_json::styleToJson(style));
    co_await _write(styleKey, value);
}

QCoro::Task<> DatabaseReaderLocalStateRepository::migrateObsoleteRemoteStoreKeys() {
    const std::optional<QString> marker = co_await _read(remoteStoreMigrationKey);
    if (marker) co_return;
    co_await _write(remoteStoreMigrationKey, QStringLiteral("true"));
}

QCoro::Task<std::optional<ReaderProgressSnapshot>> MemoryReaderLocalStateRepository::loadProgress(QString workId) {
    const auto found = _progress.constFind(workId);
    if (found == _progress.constEnd()) co_return std::nullopt;
    co_return std::optional<ReaderProgressSnapshot>(*found);
}

QCoro::Task<> MemoryReaderLocalStateRepository::saveProgress(ReaderProgressSnapshot snapshot) {
    _progress.insert(snapshot.workId, snapshot);
    co_return;
}

QCoro::Task<QList<ReaderBookmarkSnapshot>> MemoryReaderLocalStateRepository::loadBookmarks(QString workId) {
    co_return QList<ReaderBookmarkSnapshot>(_bookmarks.value(workId));
}

QCoro::Task<> MemoryReaderLocalStateRepository::upsertBookmark(ReaderBookmarkSnapshot bookmark) {
    QList<ReaderBookmarkSnapshot> &list = _bookmarks[bookmark.workId];
    list.removeIf([&bookmark](const ReaderBookmarkSnapshot &old) { return old.id == bookmark.id; });
    list.prepend(bookmark);
    co_return;
}

QCoro::Task<> MemoryReaderLocalStateRepository::removeBookmark(QString bookmarkId, QString workId) {
    _bookmarks[workId].removeIf([&bookmarkId](const ReaderBookmarkSnapshot &old) { return old.id == bookmarkId; });
    co_return;
}

QCoro::Task<QList<ReaderAnnotationSnapshot>> MemoryReaderLocalStateRepository::loadAnnotations(QString workId) {
    co_return QList<ReaderAnnotationSnapshot>(_annotations.value(workId));
}

QCoro::Task<> MemoryReaderLocalStateRepository::upsertAnnotation(ReaderAnnotationSnapshot annotation) {
    QList<ReaderAnnotationSnapshot> &list = _annotations[annotation.workId];
    list.removeIf([&annotation](const ReaderAnnotationSnapshot &old) { return old.id == annotation.id; });
    list.prepend(annotation);
    co_return;
}

QCoro::Task<> MemoryReaderLocalStateRepository::removeAnnotation(QString annotationId, QString workId) {
    _annotations[workId].removeIf(
        [&annotationId](const ReaderAnnotationSnapshot &old) { return old.id == annotationId; });
    co_return;
}

QCoro::Task<std::optional<ReaderStyleState>> MemoryReaderLocalStateRepository::loadStyle() {
    co_return std::optional<ReaderStyleState>(_style);
}

QCoro::Task<> MemoryReaderLocalStateRepository::saveStyle(ReaderStyleState style) {
    _style = style;
    co_return;
}

QString remoteStoreReaderStateWorkId(const std::optional<QString> &accountId, const QString &storeItemId) {
    const QString account = TextRules::trim(accountId.value_or(QString()));
    return QStringLiteral("remote-store:") + storeItemId + QLatin1Char(':') +
           (account.isEmpty() ? QStringLiteral("anonymous") : account);
}

} // namespace inkvale
