/*
 * Stores earlier versions of a chapter's text, each as a document file plus a row that describes
 * it, and reads them back. A save skips text equal to the newest version, writes the file, then
 * inserts the row and prunes rows beyond the retention count in one transaction; files of pruned
 * rows go after the commit. Reads pick a row and then find its file through an id built from
 * chapter and snapshot ids. That id is shared by writing, reading and deleting, so the three must
 * agree on it.
 */
#include "features/story/data/story_workspace_repository.h"

#include "app/diagnostics/app_diagnostics.h"
#include "data/database/app_database.h"
#include "data/database/app_settings_entries_table.h"
#include "data/database/story_chapters_table.h"
#include "data/database/story_content_snapshots_table.h"
#include "features/story/data/chapter_document_store.h"
#include "features/story/data/story_repository.h"
#include "features/story/domain/story_content_hash.h"

#include <QUuid>

#include <cmath>
#include <limits>

namespace inkvale {

QString StoryWorkspaceRepository::_hashString(const QString &text) { return storyContentHash(text); }

// Chapter "c1" with snapshot "s9" gives "c1.snapshot.s9". Changing the format would leave the
// files already stored out of reach, since the id is rebuilt from the row each time and not saved.
QString StoryWorkspaceRepository::snapshotDocumentId(const QString &chapterId, const QString &snapshotId) {
    return chapterId + QStringLiteral(".snapshot.") + snapshotId;
}

// Carries only what describes the version; its text has to be read separately.
ChapterSnapshotVersion StoryWorkspaceRepository::_mapSnapshot(const StoryContentSnapshot &row) {
    return ChapterSnapshotVersion{row.id, row.contentHash, row.reason, row.createdAt};
}

// Turns the stored JSON setting into a count of at least 1, provided the default is. A missing,
// unreadable, zero, negative or non-numeric value gives the default, and so does a number in
// quotes such as "20". Fractions are cut: 3.9 gives 3, while 0.5 becomes 0 and so gives the
// default.
qint64 StoryWorkspaceRepository::snapshotRetentionCountFrom(const std::optional<QString> &valueJson) {
    if (!valueJson) return defaultSnapshotRetentionCount;
    const std::optional<Json> value = json::tryParse(*valueJson);
    if (!value) return defaultSnapshotRetentionCount;
    // The unsigned case must come first, because is_number_integer is also true for unsigned
    // numbers and a value above the signed range would turn negative in the next branch. Here it
    // is capped at the largest qint64.
    if (value->is_number_unsigned()) {
        const auto count = value->get<quint64>();
        if (count == 0) return defaultSnapshotRetentionCount;
        return count > quint64(std::numeric_limits<qint64>::max()) ? std::numeric_limits<qint64>::max() : qint64(count);
    }
    if (value->is_number_integer()) {
        const auto count = value->get<qint64>();
        return count > 0 ? count : defaultSnapshotRetentionCount;
    }
    if (value->is_number_float()) {
        // The limit below is a little under the largest qint64, since casting a double outside
        // that range is undefined behaviour. The negated comparison also sends NaN to the default.
        const double truncated = std::trunc(value->get<double>());
        if (!(truncated > 0)) return defaultSnapshotRetentionCount;
        // Beyond what a count can hold: keep everything.
        if (truncated >= 9.2e18) return std::numeric_limits<qint64>::max();
        return qint64(truncated);
    }
    return defaultSnapshotRetentionCount;
}

// Read anew on each save, so a changed setting takes effect with the next snapshot that is stored,
// not at once for existing ones.
QCoro::Task<qint64> StoryWorkspaceRepository::loadSnapshotRetentionCount() {
    const QString key = QStringLiteral("settings.editor.snapshot_retention_count");
    const std::optional<AppSettingsEntry> entry = co_await _database->appSettingsEntries().getByKey(*_database, key);
    co_return snapshotRetentionCountFrom(entry ? std::optional<QString>(entry->valueJson) : std::nullopt);
}

// Returns quietly when the chapter does not exist or its text has not changed. The required flag
// matters only for a failed file write; a failed transaction throws whatever its value.
QCoro::Task<> StoryWorkspaceRepository::saveChapterSnapshot(QString chapterId, QString markdown, QString reason,
                                                            bool required) {
    const qint64 now = _nowMs();
    const std::optional<PlumetChapter> chapter = co_await getChapter(chapterId);
    if (!chapter) co_return;
    const qint64 retention = co_await loadSnapshotRetentionCount();
    const QString hash = _hashString(markdown);

    StoryContentSnapshotsTable &snapshots = _database->storyContentSnapshots();
    const SqlArgs newestArgs{SqlValue(chapterId)};
    const QString byChapter = QStringLiteral("\"chapter_id\" = ?");
    // The rowid breaks ties between snapshots with the same millisecond, so the later insert
    // counts as the newest.
    const QString newestFirst = QStringLiteral("\"created_at\" DESC, \"rowid\" DESC");
    const std::optional<StoryContentSnapshot> newest =
        co_await snapshots.selectFirst(*_database, byChapter, newestArgs, newestFirst);
    // Only the newest version is compared. Saving A, A, B, A stores three versions, because the
    // last A differs from the B before it.
    if (newest && newest->contentHash == hash) co_return;

    const QString snapshotId = QUuid::createUuid().toString(QUuid::WithoutBraces);
    const QString documentId = snapshotDocumentId(chapterId, snapshotId);
    ChapterDocumentStore &store = _storyRepository->documentStore();
    std::optional<ChapterDocumentRef> ref;
    std::exception_ptr writeFailure;
    try {
        // The file comes before the row, so a committed row does not name a file that was never
        // written.
        ref = co_await store.ensureChapterFile(documentId, markdown, chapter->workId);
    } catch (...) {
        writeFailure = std::current_exception();
    }
    if (writeFailure) {
        // The log keeps every failure visible for support; only a required copy fails the call.
        AppDiagnostics::logError(writeFailure, std::nullopt, QStringLiteral("story_workspace_repository"));
        if (required) std::rethrow_exception(writeFailure);
        co_return;
    }

    // Declared outside the transaction body because the file removal after the commit needs both
    // results.
    QList<StoryContentSnapshot> surplus;
    bool chapterGone = false;
    const std::function<QCoro::Task<>(DatabaseTransaction &)> body = [&](DatabaseTransaction &tx) -> QCoro::Task<> {
        // Read again inside the transaction: a chapter deleted since the first read gets no
        // row that names it.
        const SqlValue chapterKey(chapterId);
        const std::optional<StoryChapter> current = co_await _database->storyChapters().findByKey(tx, chapterKey);
        if (!current) {
            chapterGone = true;
            co_return;
        }
        StoryContentSnapshotsCompanion change = StoryContentSnapshotsCompanion::insert(
            snapshotId, chapter->workId, chapterId, ref->absolutePath, hash, now);
        change.reason = reason;
        co_await snapshots.insert(tx, change);
        // Listed after the insert, so the new version counts towards the limit. With a retention
        // of 3 and five rows, mid(3) returns the last two as surplus. This relies on listByChapter
        // giving the newest first; another order would prune the wrong versions.
        const QList<StoryContentSnapshot> rows = co_await snapshots.listByChapter(tx, chapterId);
        surplus = rows.mid(qsizetype(std::min<qint64>(retention, rows.size())));
        if (surplus.isEmpty()) co_return;
        QStringList ids;
        for (const StoryContentSnapshot &row : surplus) ids << row.id;
        const QString idColumn = QStringLiteral("id");
        co_await snapshots.deleteWhereIn(tx, idColumn, ids);
    };
    co_await _database->transaction(body);
    // The file was written before the chapter was found missing, and no row names it, so it is
    // taken away again here.
    if (chapterGone) {
        std::exception_ptr failure;
        try {
            co_await store.deleteChapterFile(documentId, chapter->workId, ChapterContentFormat::markdown);
        } catch (...) {
            failure = std::current_exception();
        }
        _logCleanupFailure(failure);
        co_return;
    }
    // Only after the commit: a rolled-back prune must not lose the files its rows name.
    co_await _deleteSnapshotFiles(surplus);
}

// Failures are caught row by row, so one file that cannot be removed does not keep the rest from
// being deleted.
QCoro::Task<> StoryWorkspaceRepository::_deleteSnapshotFiles(QList<StoryContentSnapshot> rows) {
    ChapterDocumentStore &store = _storyRepository->documentStore();
    for (const StoryContentSnapshot &row : rows) {
        const QString documentId = snapshotDocumentId(row.chapterId, row.id);
        std::exception_ptr failure;
        try {
            co_await store.deleteChapterFile(documentId, row.workId, ChapterContentFormat::markdown);
        } catch (...) {
            failure = std::current_exception();
        }
        _logCleanupFailure(failure);
    }
}

// Finds the file from the ids in the row; the path stored there is not used.
QCoro::Task<std::optional<QString>> StoryWorkspaceRepository::_readSnapshotMarkdown(StoryContentSnapshot row) {
    const QString documentId = snapshotDocumentId(row.chapterId, row.id);
    co_return co_await _storyRepository->documentStore().readChapterContent(documentId, row.workId,
                                                                             ChapterContentFormat::markdown);
}

QCoro::Task<QList<ChapterSnapshotVersion>> StoryWorkspaceRepository::listChapterSnapshots(QString chapterId) {
    const QList<StoryContentSnapshot> rows = co_await _database->storyContentSnapshots().listByChapter(*_database, chapterId);
    QList<ChapterSnapshotVersion> versions;
    versions.reserve(rows.size());
    for (const StoryContentSnapshot &row : rows) versions.append(_mapSnapshot(row));
    co_return versions;
}

// Uses the same order as saveChapterSnapshot, so this is the version the next save compares its
// hash with.
QCoro::Task<std::optional<ChapterSnapshotVersion>> StoryWorkspaceRepository::getLatestChapterSnapshotVersion(
    QString chapterId) {
    const SqlArgs args{SqlValue(chapterId)};
    const QString byChapter = QStringLiteral("\"chapter_id\" = ?");
    const QString newestFirst = QStringLiteral("\"created_at\" DESC, \"rowid\" DESC");
    const std::optional<StoryContentSnapshot> newest =
        co_await _database->storyContentSnapshots().selectFirst(*_database, byChapter, args, newestFirst);
    if (!newest) co_return std::nullopt;
    co_return _mapSnapshot(*newest);
}

QCoro::Task<std::optional<QString>> StoryWorkspaceRepository::getLatestChapterSnapshotMarkdown(QString chapterId) {
    const SqlArgs args{SqlValue(chapterId)};
    const QString byChapter = QStringLiteral("\"chapter_id\" = ?");
    const QString newestFirst = QStringLiteral("\"created_at\" DESC, \"rowid\" DESC");
    const std::optional<StoryContentSnapshot> newest =
        co_await _database->storyContentSnapshots().selectFirst(*_database, byChapter, args, newestFirst);
    if (!newest) co_return std::nullopt;
    co_return co_await _readSnapshotMarkdown(*newest);
}

// A version listed earlier may have been pruned since; its missing row then gives an empty result
// and no error.
QCoro::Task<std::optional<QString>> StoryWorkspaceRepository::readChapterSnapshotMarkdown(QString snapshotId) {
    const SqlValue key(snapshotId);
    const std::optional<StoryContentSnapshot> row =
        co_await _database->storyContentSnapshots().findByKey(*_database, key);
    if (!row) co_return std::nullopt;
    co_return co_await _readSnapshotMarkdown(*row);
}

} // namespace inkvale
