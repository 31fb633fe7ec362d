/*
 * Keeps a work's cover in step between three places: the cover files in the cover storage, the
 * cover row in the database and the cover address on the work row. Saving writes files first, then
 * both rows in one transaction, then drops the files that the row no longer names. Deleting goes
 * the other way, rows first and files after. Reads find the cover id through the row and fetch the
 * file by ids. Failures while removing leftover files are logged and not passed on to the caller.
 */
#include "features/story/data/story_workspace_repository.h"

#include "app/diagnostics/app_diagnostics.h"
#include "data/database/app_database.h"
#include "data/database/story_works_table.h"
#include "features/story/domain/story_refusal.h"
#include "shared/domain/app_exception.h"

namespace inkvale {

namespace {

// Merges one level deep: a given key replaces the whole value under it. Merging {"b":{"y":2}} into
// {"a":1,"b":{"x":1}} gives {"a":1,"b":{"y":2}}. A null value is stored as null and does not
// remove the key; input that is not an object changes nothing.
void workspaceCoverMerge(Json &target, const Json &given) {
    if (!given.is_object()) return;
    for (const auto &[key, value] : given.items()) target[key] = value;
}

} // namespace

QString StoryWorkspaceRepository::_coverStorageType(const QString &absolutePath) {
    return absolutePath.startsWith(QStringLiteral("opfs://")) ? QStringLiteral("opfs") : QStringLiteral("file");
}

QCoro::Task<std::optional<StoryWorkCover>> StoryWorkspaceRepository::getWorkCoverIndex(QString workId) {
    const SqlValue key(workId);
    co_return co_await _database->storyWorkCovers().findByKey(*_database, key);
}

// Throws before anything is written when no cover storage is set. With onlyIfAbsent the files are
// still written first, because absence is decided inside the transaction; if a row exists they are
// removed again, no signal is sent and the existing row is returned.
QCoro::Task<StoryWorkCover> StoryWorkspaceRepository::saveWorkCover(WorkCoverSave save) {
    if (!_coverStorage) throw StoryRefusal(StoryRefusal::coverStorageUnavailable);
    // The local copy keeps the storage alive across the suspensions below, even if the member
    // changes meanwhile.
    const std::shared_ptr<CoverStorage> storage = _coverStorage;

    // This read only helps to choose the id. It may be outdated by the time the transaction runs,
    // so nothing below relies on it for the row's state.
    const std::optional<StoryWorkCover> current = co_await getWorkCoverIndex(save.workId);
    QString coverId = save.coverId;
    // New files never overwrite the ones the row points at until the row has moved on. The
    // fresh id grows from the work id, never from the current id, so it stays as short
    // however often a cover is saved.
    if (current && current->coverId == coverId) coverId = _freshCoverId(save.workId, current->coverId);
    std::optional<QString> superseded;
    bool skipped = false;
    const CoverStorageBundle bundle =
        co_await storage->saveCoverBundle(save.workId, coverId, save.designJson, save.imagePng, save.thumbnailPng);
    const qint64 now = _nowMs();
    const QString storageType = _coverStorageType(bundle.designJson.absolutePath);

    // The row is read inside the transaction: two saves that interleave then both land (the
    // later one wins) instead of the second failing on the row's key.
    const std::function<QCoro::Task<>(DatabaseTransaction &)> body = [&, now](DatabaseTransaction &tx) -> QCoro::Task<> {
        const SqlValue key(save.workId);
        // A cover row of no work would be an orphan.
        co_await _database->storyWorks().getByKeyOrThrow(tx, key);
        const std::optional<StoryWorkCover> row = co_await _database->storyWorkCovers().findByKey(tx, key);
        if (row && save.onlyIfAbsent) {
            skipped = true;
            co_return;
        }
        // Taken from the row as it is now, not from the earlier read: another save may have
        // replaced the cover in between. When the ids are equal nothing is superseded, or the
        // files just written would be deleted.
        if (row && row->coverId != coverId) superseded = row->coverId;
        Json metadata = row ? row->metadata() : Json::object();
        workspaceCoverMerge(metadata, save.metadata);

        // The work row gets the absolute thumbnail path, while the cover row below gets relative
        // paths.
        StoryWorksCompanion work;
        work.coverUri = bundle.thumbnailPng.absolutePath;
        work.updatedAt = now;
        co_await _database->storyWorks().updateByKey(tx, work, key);

        // An existing row is changed through an empty companion that names only the columns set
        // below; a new row also needs its key and times.
        StoryWorkCoversCompanion change =
            row ? StoryWorkCoversCompanion() : StoryWorkCoversCompanion::insert(save.workId, coverId, now, now);
        change.coverId = coverId;
        change.designPath = bundle.designJson.relativePath;
        change.imagePath = bundle.imagePng.relativePath;
        change.thumbnailPath = bundle.thumbnailPng.relativePath;
        change.storageType = storageType;
        change.metadataJson = json::dump(metadata);
        change.updatedAt = now;
        if (row) {
            co_await _database->storyWorkCovers().updateByKey(tx, change, key);
        } else {
            co_await _database->storyWorkCovers().insert(tx, change);
        }
    };
    // C++ does not allow co_await inside a catch handler, so the exception is kept here and the
    // cleanup that awaits runs after the handler.
    std::exception_ptr failure;
    try {
        co_await _database->transaction(body);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure || skipped) {
        // Nothing refers to the new files: remove them again and report the first failure.
        std::exception_ptr cleanup;
        try {
            co_await storage->deleteCover(save.workId, coverId);
        } catch (...) {
            cleanup = std::current_exception();
        }
        _logCleanupFailure(cleanup);
        // Rethrown only after the cleanup, so a cleanup error cannot hide the reason the save
        // failed.
        if (failure) std::rethrow_exception(failure);
    }
    // A failed transaction has already left through the rethrow above, even if it had set
    // superseded, so the old files go only once the row names the new ones.
    if (superseded) co_await _deleteSupersededCover(storage, save.workId, *superseded, save.designJson);
    if (!skipped) emit workCoverChanged(save.workId);
    const SqlValue key(save.workId);
    // Read after the commit, so the caller gets the row as it stands now, including a later save
    // that landed in between.
    co_return co_await _database->storyWorkCovers().getByKeyOrThrow(*_database, key);
}

// For work "w1" at 500 microseconds the id is "w1_500"; if that is the current id, the loop steps
// once to "w1_501". It is compared with the current id only.
QString StoryWorkspaceRepository::_freshCoverId(const QString &workId, const QString &currentId) const {
    qint64 micros = _nowMicros();
    QString id = workId + QLatin1Char('_') + QString::number(micros);
    while (id == currentId) id = workId + QLatin1Char('_') + QString::number(++micros);
    return id;
}

QCoro::Task<> StoryWorkspaceRepository::_deleteSupersededCover(std::shared_ptr<CoverStorage> storage, QString workId,
                                                               QString coverId, QString newDesignJson) {
    QList<CoverAssetKind> kinds{CoverAssetKind::designJson, CoverAssetKind::imagePng, CoverAssetKind::thumbnailPng};
    // A design carried over to the new cover (a retitled one) still paints the old
    // background image; it goes only once no design names it.
    if (!newDesignJson.contains(coverId + suffixOf(CoverAssetKind::backgroundImage))) {
        kinds << CoverAssetKind::backgroundImage;
    }
    std::exception_ptr failure;
    try {
        co_await storage->deleteCoverAssets(workId, coverId, kinds);
    } catch (...) {
        failure = std::current_exception();
    }
    // The new cover is stored either way; a file left behind is only logged.
    _logCleanupFailure(failure);
}

// A work without a cover row gives an empty object, so callers cannot tell it from a cover with
// empty metadata.
QCoro::Task<Json> StoryWorkspaceRepository::readWorkCoverMetadata(QString workId) {
    const std::optional<StoryWorkCover> row = co_await getWorkCoverIndex(workId);
    co_return row ? row->metadata() : Json::object();
}

// Reading, merging and writing in one transaction keeps keys that a concurrent merge has added.
// Without a cover row nothing is written and no row is created. No change signal is sent.
QCoro::Task<> StoryWorkspaceRepository::mergeWorkCoverMetadata(QString workId, Json metadata) {
    const qint64 now = _nowMs();
    const std::function<QCoro::Task<>(DatabaseTransaction &)> body = [&, now](DatabaseTransaction &tx) -> QCoro::Task<> {
        const SqlValue key(workId);
        const std::optional<StoryWorkCover> row = co_await _database->storyWorkCovers().findByKey(tx, key);
        if (!row) co_return;
        Json merged = row->metadata();
        workspaceCoverMerge(merged, metadata);
        StoryWorkCoversCompanion change;
        change.metadataJson = json::dump(merged);
        change.updatedAt = now;
        co_await _database->storyWorkCovers().updateByKey(tx, change, key);
    };
    co_await _database->transaction(body);
}

QCoro::Task<std::optional<QByteArray>> StoryWorkspaceRepository::_readCoverAsset(QString workId, CoverAssetKind kind) {
    if (!_coverStorage) co_return std::nullopt;
    const std::shared_ptr<CoverStorage> storage = _coverStorage;
    const std::optional<StoryWorkCover> row = co_await getWorkCoverIndex(workId);
    if (!row) co_return std::nullopt;
    // Found again from the ids; the paths in the row are not read.
    co_return co_await storage->readBinaryAsset(workId, row->coverId, kind);
}

QCoro::Task<std::optional<QString>> StoryWorkspaceRepository::readWorkCoverDesignJson(QString workId) {
    if (!_coverStorage) co_return std::nullopt;
    const std::shared_ptr<CoverStorage> storage = _coverStorage;
    const std::optional<StoryWorkCover> row = co_await getWorkCoverIndex(workId);
    if (!row) co_return std::nullopt;
    co_return co_await storage->readDesignJson(workId, row->coverId);
}

QCoro::Task<std::optional<QByteArray>> StoryWorkspaceRepository::readWorkCoverImageBytes(QString workId) {
    co_return co_await _readCoverAsset(workId, CoverAssetKind::imagePng);
}

QCoro::Task<std::optional<QByteArray>> StoryWorkspaceRepository::readWorkCoverThumbnailBytes(QString workId) {
    co_return co_await _readCoverAsset(workId, CoverAssetKind::thumbnailPng);
}

// Without a cover row the work is left untouched, its update time included, and no signal is sent.
QCoro::Task<> StoryWorkspaceRepository::deleteWorkCover(QString workId) {
    const qint64 now = _nowMs();
    std::optional<StoryWorkCover> removed;
    const std::function<QCoro::Task<>(DatabaseTransaction &)> body = [&, now](DatabaseTransaction &tx) -> QCoro::Task<> {
        const SqlValue key(workId);
        removed = co_await _database->storyWorkCovers().findByKey(tx, key);
        if (!removed) co_return;
        StoryWorksCompanion work;
        // An explicit null clears the column; leaving the field unset would not write it.
        work.coverUri = ColumnValue<QString>::null();
        work.updatedAt = now;
        co_await _database->storyWorks().updateByKey(tx, work, key);
        co_await _database->storyWorkCovers().deleteByKey(tx, key);
    };
    co_await _database->transaction(body);
    // Sent before the files are removed, so neither a missing storage nor a slow or failing
    // removal holds back the notice that the cover is gone.
    if (removed) emit workCoverChanged(workId);
    if (!removed || !_coverStorage) co_return;
    // After the commit: a failed one leaves the row and its files together.
    const std::shared_ptr<CoverStorage> storage = _coverStorage;
    std::exception_ptr failure;
    try {
        co_await storage->deleteCover(workId, removed->coverId);
    } catch (...) {
        failure = std::current_exception();
    }
    _logCleanupFailure(failure);
}

} // namespace inkvale
