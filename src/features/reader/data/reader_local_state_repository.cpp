/*
 * Stores reader state either as JSON rows in the settings table or in plain maps. In the database
 * form, progress and style are written whole over the old row, while bookmarks and annotations
 * share the list templates. Their upserts and removals build a small change function and hand it
 * to `_changeList`, which reads, changes and writes the row in one transaction. The two list
 * structs supply what differs between the kinds.
 */
#include "features/reader/data/reader_local_state_repository.h"

#include "app/diagnostics/app_diagnostics.h"
#include "data/database/app_database.h"
#include "data/database/app_settings_entries_table.h"
#include "features/reader/data/reader_state_json.h"
#include "shared/domain/text_rules.h"

#include <QDateTime>

#include <algorithm>

namespace inkvale {

// An explicitly passed null clock is replaced by the system clock, which the default argument
// alone would not do.
DatabaseReaderLocalStateRepository::DatabaseReaderLocalStateRepository(std::shared_ptr<AppDatabase> database,
                                                                       std::shared_ptr<AppClock> clock)
    : _database(std::move(database)), _clock(clock ? std::move(clock) : AppClock::system()) {}

QCoro::Task<std::optional<QString>> DatabaseReaderLocalStateRepository::_read(QString key) {
    const std::optional<AppSettingsEntry> row = co_await _database->appSettingsEntries().getByKey(*_database, key);
    if (!row) co_return std::nullopt;
    co_return row->valueJson;
}

QCoro::Task<> DatabaseReaderLocalStateRepository::_write(QString key, QString valueJson) {
    // Stamps the row with the current time and does not look at the old value. That suits whole
    // values; a list changed this way could lose a concurrent change, so lists go through
    // `_changeList`.
    const AppSettingsEntriesCompanion change =
        AppSettingsEntriesCompanion::insert(key, valueJson, _clock->nowMs());
    co_await _database->appSettingsEntries().upsert(*_database, change);
}

namespace {

// What the list templates need to know about bookmarks. They sort by creation time, so saving an
// edited bookmark with its old `createdAt` does not lift it above newer ones.
struct ReaderStateBookmarkList {
    using Item = ReaderBookmarkSnapshot;
    static constexpr auto fromText = &reader_state_json::bookmarksFromText;
    static constexpr auto toJson = &reader_state_json::bookmarksToJson;
    static constexpr auto sortTime = &ReaderBookmarkSnapshot::createdAt;
    static QString keyPrefix() { return DatabaseReaderLocalStateRepository::bookmarksKeyPrefix; }
    static QString name() { return QStringLiteral("bookmarks"); }
};

// Annotations sort by update time instead, so one saved with a newer `updatedAt` moves up the
// list.
struct ReaderStateAnnotationList {
    using Item = ReaderAnnotationSnapshot;
    static constexpr auto fromText = &reader_state_json::annotationsFromText;
    static constexpr auto toJson = &reader_state_json::annotationsToJson;
    static constexpr auto sortTime = &ReaderAnnotationSnapshot::updatedAt;
    static QString keyPrefix() { return DatabaseReaderLocalStateRepository::annotationsKeyPrefix; }
    static QString name() { return QStringLiteral("annotations"); }
};

// Whether every element of the stored list became one of the `readCount` items.
bool readerStateListReadWhole(const QString &text, qsizetype readCount) {
    // Text that does not parse or is no array counts as not whole, even if zero items were read;
    // "[]" with zero items is whole. Three stored elements with two items read compare 3 to 2 and
    // give false.
    const std::optional<Json> value = json::tryParse(text);
    return value && value->is_array() && qsizetype(value->size()) == readCount;
}

template <typename Item>
void readerStateRemoveId(QList<Item> &list, const QString &id) {
    list.removeIf([&id](const Item &item) { return item.id == id; });
}

} // namespace

// A plain read: a row that does not decode whole is neither copied aside nor rewritten here; that
// waits for the next change.
template <typename Kind>
QCoro::Task<QList<typename Kind::Item>> DatabaseReaderLocalStateRepository::_loadList(QString workId) {
    const QString key = Kind::keyPrefix() + workId;
    const std::optional<QString> text = co_await _read(key);
    if (!text) co_return QList<typename Kind::Item>();
    co_return Kind::fromText(*text, workId);
}

// One read-modify-write of a work's list inside one transaction, so two changes of the same
// list never erase each other. A stored row that did not read whole is copied aside before
// it is overwritten: the elements that could not be read are kept, not lost.
template <typename Kind>
QCoro::Task<> DatabaseReaderLocalStateRepository::_changeList(
    QString workId, std::function<void(QList<typename Kind::Item> &)> change) {
    using Item = typename Kind::Item;
    const QString key = Kind::keyPrefix() + workId;
    AppDatabase *database = _database.get();
    AppClock *clock = _clock.get();
    // A coroutine lambda reaches its captures through the closure, so `body` is named in this
    // frame and outlives the awaited transaction; a temporary could be gone after a suspension.
    const std::function<QCoro::Task<>(DatabaseTransaction &)> body =
        [database, clock, key, workId, change](DatabaseTransaction &tx) -> QCoro::Task<> {
        const std::optional<AppSettingsEntry> row = co_await database->appSettingsEntries().getByKey(tx, key);
        QList<Item> list;
        if (row) {
            list = Kind::fromText(row->valueJson, workId);
            if (!readerStateListReadWhole(row->valueJson, list.size())) {
                const qint64 now = clock->nowMs();
                // The time keeps copies made at different moments apart: bookmarks of work "w1" at
                // 5000 ms go to "reader.unreadable.bookmarks.w1.5000".
                const QString aside = QStringLiteral("reader.unreadable.") + Kind::name() + QLatin1Char('.') +
                                      workId + QLatin1Char('.') + QString::number(now);
                const AppSettingsEntriesCompanion copy =
                    AppSettingsEntriesCompanion::insert(aside, row->valueJson, now);
                // Uses the same `tx` as the overwrite below, so the old text is not replaced
                // unless its copy is stored too.
                co_await database->appSettingsEntries().upsert(tx, copy);
                AppDiagnostics::log(QStringLiteral("[Reader] stored ") + Kind::name() + QStringLiteral(" of work ") +
                                    workId + QStringLiteral(" did not read whole; kept as ") + aside);
            }
        }
        // With no row, the change starts from an empty list. The result is written even if nothing
        // changed, so a removal from a work without a row stores an empty list.
        change(list);
        const AppSettingsEntriesCompanion write =
            AppSettingsEntriesCompanion::insert(key, json::dump(Kind::toJson(list)), clock->nowMs());
        co_await database->appSettingsEntries().upsert(tx, write);
    };
    co_await database->transaction(body);
}

// Replaces the entry with the same id and keeps the list newest first; equal times keep
// the new entry ahead.
template <typename Kind>
QCoro::Task<> DatabaseReaderLocalStateRepository::_upsertInList(typename Kind::Item item) {
    using Item = typename Kind::Item;
    const QString workId = item.workId;
    const std::function<void(QList<Item> &)> change = [item](QList<Item> &stored) {
        // The new entry goes in first and old ones with its id are left out. The stable sort keeps
        // that lead on a tie: a new entry at time 20 with old ones at 30, 20 and 10 ends as 30,
        // new 20, old 20, 10.
        QList<Item> list{item};
        for (const Item &old : stored) {
            if (old.id != item.id) list << old;
        }
        std::stable_sort(list.begin(), list.end(),
                         [](const Item &a, const Item &b) { return a.*Kind::sortTime > b.*Kind::sortTime; });
        stored = list;
    };
    co_await _changeList<Kind>(workId, change);
}

template <typename Kind>
QCoro::Task<> DatabaseReaderLocalStateRepository::_removeFromList(QString itemId, QString workId) {
    using Item = typename Kind::Item;
    const std::function<void(QList<Item> &)> change = [itemId](QList<Item> &list) {
        readerStateRemoveId(list, itemId);
    };
    co_await _changeList<Kind>(workId, change);
}

QCoro::Task<std::optional<ReaderProgressSnapshot>> DatabaseReaderLocalStateRepository::loadProgress(QString workId) {
    const QString key = progressKeyPrefix + workId;
    const std::optional<QString> text = co_await _read(key);
    if (!text) co_return std::nullopt;
    co_return reader_state_json::progressFromText(*text, workId);
}

QCoro::Task<> DatabaseReaderLocalStateRepository::saveProgress(ReaderProgressSnapshot snapshot) {
    // The snapshot names its own work, and the stored position is not compared with the new one:
    // the last save wins.
    const QString key = progressKeyPrefix + snapshot.workId;
    const QString value = json::dump(reader_state_json::progressToJson(snapshot));
    co_await _write(key, value);
}

// Not a coroutine: the argument moves into the helper's by-value parameter and the helper's task
// is returned, so no local here has to survive a suspension. The other bookmark and annotation
// methods of this class do the same.
QCoro::Task<QList<ReaderBookmarkSnapshot>> DatabaseReaderLocalStateRepository::loadBookmarks(QString workId) {
    return _loadList<ReaderStateBookmarkList>(std::move(workId));
}

QCoro::Task<> DatabaseReaderLocalStateRepository::upsertBookmark(ReaderBookmarkSnapshot bookmark) {
    return _upsertInList<ReaderStateBookmarkList>(std::move(bookmark));
}

QCoro::Task<> DatabaseReaderLocalStateRepository::removeBookmark(QString bookmarkId, QString workId) {
    return _removeFromList<ReaderStateBookmarkList>(std::move(bookmarkId), std::move(workId));
}

QCoro::Task<QList<ReaderAnnotationSnapshot>> DatabaseReaderLocalStateRepository::loadAnnotations(QString workId) {
    return _loadList<ReaderStateAnnotationList>(std::move(workId));
}

QCoro::Task<> DatabaseReaderLocalStateRepository::upsertAnnotation(ReaderAnnotationSnapshot annotation) {
    return _upsertInList<ReaderStateAnnotationList>(std::move(annotation));
}

QCoro::Task<> DatabaseReaderLocalStateRepository::removeAnnotation(QString annotationId, QString workId) {
    return _removeFromList<ReaderStateAnnotationList>(std::move(annotationId), std::move(workId));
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
    // Presence alone is tested, so a stored value other than "true" also ends the call.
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
    // `value` gives an empty list for an unknown work without adding it to the map.
    co_return QList<ReaderBookmarkSnapshot>(_bookmarks.value(workId));
}

QCoro::Task<> MemoryReaderLocalStateRepository::upsertBookmark(ReaderBookmarkSnapshot bookmark) {
    // `[]` creates the list on a work's first upsert. Removing the old entry before prepending
    // keeps ids unique and moves a replaced bookmark to the front: a, b with b saved again becomes
    // b, a.
    QList<ReaderBookmarkSnapshot> &list = _bookmarks[bookmark.workId];
    readerStateRemoveId(list, bookmark.id);
    list.prepend(bookmark);
    co_return;
}

QCoro::Task<> MemoryReaderLocalStateRepository::removeBookmark(QString bookmarkId, QString workId) {
    // For an unknown work `[]` adds an empty list, which loads the same as no entry.
    readerStateRemoveId(_bookmarks[workId], bookmarkId);
    co_return;
}

QCoro::Task<QList<ReaderAnnotationSnapshot>> MemoryReaderLocalStateRepository::loadAnnotations(QString workId) {
    co_return QList<ReaderAnnotationSnapshot>(_annotations.value(workId));
}

QCoro::Task<> MemoryReaderLocalStateRepository::upsertAnnotation(ReaderAnnotationSnapshot annotation) {
    // The order of saving decides the place here, not `updatedAt` as in the database form.
    QList<ReaderAnnotationSnapshot> &list = _annotations[annotation.workId];
    readerStateRemoveId(list, annotation.id);
    list.prepend(annotation);
    co_return;
}

QCoro::Task<> MemoryReaderLocalStateRepository::removeAnnotation(QString annotationId, QString workId) {
    readerStateRemoveId(_annotations[workId], annotationId);
    co_return;
}

QCoro::Task<std::optional<ReaderStyleState>> MemoryReaderLocalStateRepository::loadStyle() {
    // None until the first `saveStyle`.
    co_return std::optional<ReaderStyleState>(_style);
}

QCoro::Task<> MemoryReaderLocalStateRepository::saveStyle(ReaderStyleState style) {
    _style = style;
    co_return;
}

// The account is part of the id, so two accounts keep separate reader state for the same item.
// Item "42" with account " u7 " gives "remote-store:42:u7"; a blank account gives
// "remote-store:42:anonymous".
QString remoteStoreReaderStateWorkId(const std::optional<QString> &accountId, const QString &storeItemId) {
    const QString account = TextRules::trim(accountId.value_or(QString()));
    return QStringLiteral("remote-store:") + storeItemId + QLatin1Char(':') +
           (account.isEmpty() ? QStringLiteral("anonymous") : account);
}

} // namespace inkvale
