/*
 * Carries out a restore from the checked archive to the committed rows, and keeps the safety copy
 * that precedes it. _restoreUnlocked leads: it saves the present work in a settings row, stages
 * images, then chapter bodies, then the cover under new names, and hands the result to
 * _replaceWorkRows. The order matters, because the bodies are rewritten to the absolute paths of
 * the staged images. The stage methods share one Staging object that records what has been
 * written, and _rollBack deletes from that record when a step fails. Texts the restore replaced
 * are offered to the history only after the commit.
 */
#include "features/cloud_backup/data/portable_work_backup_repository.h"

#include "app/diagnostics/app_diagnostics.h"

#include "app/platform/app_clock.h"
#include "data/database/app_database.h"
#include "data/database/story_works_table.h"
#include "features/cloud_backup/data/portable_work_payload.h"
#include "features/cloud_backup/domain/portable_backup_errors.h"
#include "features/cloud_backup/domain/portable_backup_json.h"
#include "features/cloud_backup/domain/portable_payload_reader.h"
#include "features/cover/domain/cover_legacy_json_adapter.h"
#include "features/story/data/story_repository.h"
#include "features/story/data/story_workspace_repository.h"
#include "features/story/domain/story_content_hash.h"
#include "shared/data/path_segment.h"
#include "shared/domain/text_rules.h"

#include <QSet>
#include <QUuid>

#include <algorithm>

namespace inkvale {

// The record of what one restore has put on disk. The stage methods add to it as they go, so that
// _rollBack can work from it after a failure at any point. byChapter is also what the commit uses
// to point each chapter row at its new document.
struct PortableWorkBackupRepository::Staging {
    // Staged images, relative to the work folder.
    QStringList assetPaths;
    // Staged chapter documents, in writing order, and the same by chapter id.
    QList<ChapterDocumentRef> documents;
    QHash<QString, ChapterDocumentRef> byChapter;
    // The content hash of each chapter's body as staged.
    QHash<QString, QString> contentHashes;
    // Set once the cover's files are all written.
    std::optional<QString> coverId;
};

namespace {

constexpr QLatin1StringView portableRestoreAssetsPrefix{"chapter_assets/"};

[[noreturn]] void throwPortableAttachmentsInvalid() {
    throw PortableBackupFormatError(QStringLiteral("portable_backup_attachments_invalid"));
}

// For cleanup steps: a file that cannot be deleted must not stop the remaining deletions or hide
// the failure that led to them.
QCoro::Task<> ignorePortableRestoreFailure(QCoro::Task<> work) {
    try {
        co_await std::move(work);
    } catch (const std::exception &) {
    }
}

// "restore-" and a UUID: the folder an earlier restore put an image in.
bool isPortableRestoreFolder(QStringView segment) {
    // The prefix has 8 characters and a UUID without braces 36, so a match is exactly 44 long. The
    // length test comes first and refuses longer names that merely begin like one; text that does
    // not parse gives a null UUID and is refused as well.
    static const QLatin1String prefix("restore-");
    return segment.size() == prefix.size() + 36 && segment.startsWith(prefix) &&
           !QUuid::fromString(segment.mid(prefix.size())).isNull();
}

// The rest of an asset path without the restore folders of earlier restores in front.
QString withoutPortableRestoreFolders(const QString &rest) {
    // Only leading folders are dropped, and the last segment always stays, even when it looks like
    // a restore folder, so the result is never without a file name. With two restore folders in
    // front of "img/a.png", the result is "img/a.png".
    QStringList segments = rest.split(QLatin1Char('/'));
    while (segments.size() > 1 && isPortableRestoreFolder(segments.first())) segments.removeFirst();
    return segments.join(QLatin1Char('/'));
}

// One image of the backup: sourcePath is the text the chapter bodies use for it, logicalPath its
// name inside the archive, and rest its place below the asset folder.
struct PortableAttachment {
    QString sourcePath;
    QString logicalPath;
    QString rest;
};

// Turns one payload entry into a checked attachment or throws. An assetPath of
// "chapter_assets/img/a.png" gives the rest "img/a.png"; a path outside that folder is refused.
PortableAttachment readPortableAttachment(const Json &element) {
    if (!element.is_object()) throwPortableAttachmentsInvalid();
    // A missing key and a value that is not text are treated alike, so the fields read through
    // this helper are known to be present.
    const auto text = [&](const char *key) {
        const auto found = element.find(key);
        if (found == element.end() || !found->is_string()) throwPortableAttachmentsInvalid();
        return json::toQString(found->get<std::string>());
    };
    PortableAttachment attachment{text("sourcePath"), text("logicalPath"), {}};
    const QString assetPath = text("assetPath");
    if (!assetPath.startsWith(portableRestoreAssetsPrefix)) throwPortableAttachmentsInvalid();
    attachment.rest = assetPath.mid(portableRestoreAssetsPrefix.size());
    // Every segment must be able to name a file; capture records only references into the
    // work's asset folder, and an empty or short source would rewrite prose.
    for (const QString &segment : attachment.rest.split(QLatin1Char('/'))) {
        if (!isValidPathSegment(segment)) throwPortableAttachmentsInvalid();
    }
    if (!attachment.sourcePath.contains(portableRestoreAssetsPrefix)) throwPortableAttachmentsInvalid();
    return attachment;
}

[[noreturn]] void throwPortableJsonType(const QString &message) {
    throw AppException(QStringLiteral("json_type_error"), message);
}

// The text bodies of an archive's chapters (Markdown and plain text), by chapter id.
QList<std::pair<QString, QString>> portableChapterTexts(const PortableWorkBackupArchive &archive) {
    QList<std::pair<QString, QString>> texts;
    for (const Json &record : portable_payload::objectList(archive.manifest().workPayload(), "chapters")) {
        // A chapter whose body is absent or cannot be decoded is left out instead of ending the
        // restore. That can happen, because the safety capture leaves out bodies it did not find.
        try {
            const ChapterContentFormat format = portable_work_payload::chapterFormat(record);
            if (format == ChapterContentFormat::paragraphJson) continue;
            const QString file = portableChapterFileId(record, format);
            texts.append({portable_payload::requiredText(record, "id"),
                          TextRules::decodeUtf8Strict(archive.read(QStringLiteral("chapters/") + file + extensionOf(format)))});
        } catch (const AppException &) {
            continue;
        }
    }
    return texts;
}

} // namespace

// Runs inside the work's mutex. Up to the creation of the staging record a failure simply leaves,
// since no file has been staged; from there on each failure passes through _rollBack. The rows
// change in _replaceWorkRows and nowhere else here.
QCoro::Task<> PortableWorkBackupRepository::_restoreUnlocked(PortableWorkBackupArchive archive,
                                                              StillCurrent stillCurrent, QString workId) {
    // The archive is checked before anything is read from it or written for it.
    archive.verify();
    if (archive.manifest().workId() != workId) throw StateError(QStringLiteral("portable_backup_work_mismatch"));
    // The work id names the folder every staged file goes to.
    if (!isValidPathSegment(workId)) {
        throw PortableBackupFormatError(QStringLiteral("portable_backup_payload_invalid"));
    }
    const Json &payload = archive.manifest().workPayload();
    AppDatabase &database = _storyRepository->database();
    const SqlValue workKey(workId);
    // Decides two things: whether a safety copy is needed, and how far _rollBack may go in
    // deleting chapter files.
    const bool workExisted = (co_await database.storyWorks().findByKey(database, workKey)).has_value();
    // Of the safety copy only its manifest's text and its images are needed further on; its
    // bytes are in the safety row.
    std::optional<QByteArray> safetyManifest;
    QStringList safetyAssets;
    // The text bodies of the work as it was, by chapter id, kept where the author can open them.
    QList<std::pair<QString, QString>> replacedTexts;
    if (workExisted) {
        std::optional<PortableWorkBackupArchive> safety = co_await _capture(workId, CaptureMode::asItStands);
        // Taken before the archive is moved away. The encoded text is the measure against which
        // the work is compared again once the safety row is written.
        safetyManifest = safety->manifest().encode();
        // Without a keeper the list stays empty, and the loop after the commit has nothing to do.
        if (keepReplacedChapter) replacedTexts = portableChapterTexts(*safety);
        for (const Json &attachment : json::strictList(safety->manifest().workPayload(), "attachments")) {
            const QString asset = json::readString(attachment, "assetPath");
            // Several attachments can share one image, so each path is listed once and would be
            // deleted once.
            if (!asset.isEmpty() && !safetyAssets.contains(asset)) safetyAssets << asset;
        }
        // Handed over whole: its bytes are freed once they are in the row.
        PortableWorkBackupArchive held = std::move(*safety);
        safety.reset();
        co_await _saveSafetyBackup(workId, std::move(held));
    } else {
        // For a work that is not here yet, no chapter file may exist under the names the archive
        // uses. _rollBack deletes exactly those names for a new work, so a file that was there
        // before would be lost.
        co_await _assertNoOrphanChapters(payload, workId);
    }

    // Lives in this frame. The methods below take it by reference and are awaited before it goes.
    Staging staging;
    // C++ does not allow co_await inside a catch handler, and the rollback has to be awaited. The
    // exception is therefore parked here and handled after the block.
    std::exception_ptr failure;
    try {
        if (safetyManifest) {
            // Saving the safety copy takes time, during which the work can still be edited. A
            // second capture with a different manifest means the safety row no longer holds what
            // is about to be replaced, so the restore stops.
            const PortableWorkBackupArchive now = co_await _capture(workId, CaptureMode::asItStands);
            if (now.manifest().encode() != *safetyManifest) {
                throw StateError(QStringLiteral("portable_backup_restore_target_changed"));
            }
        }
        const QList<std::pair<QString, QString>> assets = co_await _stageChapterAssets(archive, payload, workId, staging);
        co_await _writeChapterObjects(archive, payload, assets, workId, staging);
        // The payload is copied because the bodies were rewritten: a chapter with images now holds
        // other paths, so the hash from the backup would no longer match its text. Each record
        // gets the hash of the body as staged.
        Json restored = payload;
        for (Json &record : restored["chapters"]) {
            const QString id = portable_payload::requiredText(record, "id");
            record["contentHash"] = portableJsonText(staging.contentHashes.value(id));
        }
        const std::optional<RestoredCover> cover = co_await _stageCover(archive, payload, workId, staging);
        // An outdated restore stops here, before a transaction is opened, and its staged files are
        // rolled back.
        if (stillCurrent) stillCurrent();
        // The images of the replaced bodies go once nothing names them.
        QStringList replacedAssets;
        for (const QString &asset : std::as_const(safetyAssets)) {
            // A path that has just been staged is named by the new bodies, so it must not be among
            // the images to delete.
            if (!staging.assetPaths.contains(asset)) replacedAssets << asset;
        }
        co_await _replaceWorkRows(stillCurrent, staging.byChapter, cover, restored, workId, replacedAssets);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // The parked exception is thrown on once the cleanup is done. If the rollback itself
        // throws, that exception reaches the caller in its place.
        co_await _rollBack(payload, workId, workExisted, staging);
        std::rethrow_exception(failure);
    }
    // Committed: each chapter whose text the archive replaced keeps this device's text in its
    // history. A failure here loses nothing (the safety row holds it) and undoes nothing.
    for (const auto &[chapterId, text] : std::as_const(replacedTexts)) {
        const auto restoredHash = staging.contentHashes.constFind(chapterId);
        // A chapter the archive does not carry lost its row in the commit and is skipped, as is
        // one whose text is unchanged. The staged hash covers the rewritten text, so a body whose
        // image paths were replaced counts as changed.
        if (restoredHash == staging.contentHashes.constEnd() || *restoredHash == storyContentHash(text)) continue;
        // Each chapter has its own try block, so one that cannot be kept does not cost the
        // following ones their history entry.
        try {
            QCoro::Task<> keeping = keepReplacedChapter(chapterId, text);
            co_await std::move(keeping);
        } catch (...) {
            AppDiagnostics::logError(std::current_exception(), std::nullopt, QStringLiteral("cloud_backup"));
        }
    }
}

QCoro::Task<> PortableWorkBackupRepository::_assertNoOrphanChapters(const Json &payload, QString workId) {
    ChapterDocumentStore &documents = _storyRepository->documentStore();
    for (const Json &record : portable_payload::objectList(payload, "chapters")) {
        // The format decides the file extension, so the check has to ask for the same id and
        // format that a restored chapter would use.
        const ChapterContentFormat format = portable_work_payload::chapterFormat(record);
        const QString id = portableChapterFileId(record, format);
        if (co_await documents.chapterExists(id, format, workId)) {
            throw StateError(QStringLiteral("portable_backup_orphan_chapter_exists"));
        }
    }
}

// Writes every image of the backup into a new folder and returns pairs of the text used in the
// bodies and the absolute path of the new copy. A missing or null attachment list is valid and
// gives no pairs; any other value that is not an array is refused.
QCoro::Task<QList<std::pair<QString, QString>>>
PortableWorkBackupRepository::_stageChapterAssets(const PortableWorkBackupArchive &archive, const Json &payload,
                                                  QString workId, Staging &staging) {
    QList<std::pair<QString, QString>> mapping;
    const auto found = payload.find("attachments");
    if (found == payload.end() || found->is_null()) co_return mapping;
    if (!found->is_array()) throwPortableAttachmentsInvalid();
    // All entries are parsed before the first image is written, so a malformed one leaves no file
    // behind.
    QList<PortableAttachment> attachments;
    for (const Json &element : *found) attachments << readPortableAttachment(element);

    // Images keep their place below one new restore folder. The folders of earlier restores
    // are dropped, so images never sink deeper, unless that would make two paths one.
    QSet<QString> rests;
    QSet<QString> flattened;
    for (const PortableAttachment &attachment : std::as_const(attachments)) {
        rests.insert(attachment.rest);
        flattened.insert(withoutPortableRestoreFolders(attachment.rest));
    }
    // Equal counts mean that dropping the old folders keeps all paths apart. With "a.png" in an
    // earlier restore folder and "b.png" outside it, both sets hold two paths and the folders go.
    // With "a.png" in both places, two paths would become one, so all of them keep their folders.
    // Repeated equal paths count once on both sides.
    const bool flatten = rests.size() == flattened.size();
    // The UUID is drawn once per restore, so all images land in one folder that the old bodies do
    // not refer to.
    const QString folder = portableRestoreAssetsPrefix + QStringLiteral("restore-") + _uuidGenerator() + QLatin1Char('/');

    ChapterDocumentStore &documents = _storyRepository->documentStore();
    for (const PortableAttachment &attachment : std::as_const(attachments)) {
        const QString staged = folder + (flatten ? withoutPortableRestoreFolders(attachment.rest) : attachment.rest);
        // Noted before the write, so that a file left by a write that fails partway is also
        // deleted by the rollback.
        staging.assetPaths << staged;
        const QByteArray bytes = archive.read(attachment.logicalPath);
        const QString absolute = co_await documents.writeWorkAsset(bytes, staged, workId);
        // A source text appears once in the mapping. If a second attachment has the same one, its
        // copy takes over, and the bodies refer to the image written last.
        const auto same = std::find_if(mapping.begin(), mapping.end(),
                                       [&](const auto &entry) { return entry.first == attachment.sourcePath; });
        if (same == mapping.end()) {
            mapping.append({attachment.sourcePath, absolute});
        } else {
            same->second = absolute;
        }
    }
    co_return mapping;
}

// Writes each body under a new document id, leaving the document of the present row alone until
// the commit. The new references are recorded in staging after each write has succeeded.
QCoro::Task<> PortableWorkBackupRepository::_writeChapterObjects(const PortableWorkBackupArchive &archive,
                                                                 const Json &payload,
                                                                 const QList<std::pair<QString, QString>> &assets,
                                                                 QString workId, Staging &staging) {
    ChapterDocumentStore &documents = _storyRepository->documentStore();
    // Every body is read and rewritten first; Markdown bodies, nearly all of a work, are then
    // written and flushed as one batch, which removes its own files when it fails.
    QList<ChapterDocumentWrite> markdown;
    QStringList markdownChapters;
    for (const Json &record : portable_payload::objectList(payload, "chapters")) {
        const ChapterContentFormat format = portable_work_payload::chapterFormat(record);
        const QString id = portableChapterFileId(record, format);
        const QByteArray bytes = archive.read(QStringLiteral("chapters/") + id + extensionOf(format));
        // The bytes have to be valid UTF-8, because the image paths are replaced in the text and
        // not in the raw bytes.
        QString text = TextRules::decodeUtf8Strict(bytes);
        // Every occurrence of an image's old path becomes the absolute path of its staged copy.
        // This runs for each format, so the images have to be staged before this method is called.
        for (const auto &[source, staged] : assets) text.replace(source, staged);
        // Chapter "c1" is written as "c1.restore." followed by a UUID, so it cannot fall on the
        // chapter's present document.
        const QString documentId = id + QStringLiteral(".restore.") + _uuidGenerator();
        // Hashed after the paths were replaced, so the hash describes the stored text, and before
        // the Markdown branch moves the text away.
        staging.contentHashes.insert(id, storyContentHash(text));
        if (format == ChapterContentFormat::markdown) {
            markdown.append(ChapterDocumentWrite{documentId, std::move(text)});
            // Runs in step with the batch: the entry at index i names the chapter of the write at
            // index i. A write added to one list without the other would attach bodies to the
            // wrong chapters.
            markdownChapters << id;
            continue;
        }
        // Other formats are written one at a time and recorded at once, so a later failure finds
        // them in the record.
        const ChapterDocumentRef ref = co_await documents.writeChapterContent(documentId, text, workId, format);
        staging.documents << ref;
        staging.byChapter.insert(id, ref);
    }
    if (markdown.isEmpty()) co_return;
    const QList<ChapterDocumentRef> refs = co_await documents.createChapterContents(std::move(markdown), workId);
    // Pairs the results with the chapter ids by position, relying on the batch returning its
    // references in the order of the writes.
    for (qsizetype i = 0; i < refs.size(); ++i) {
        staging.documents << refs[i];
        staging.byChapter.insert(markdownChapters[i], refs[i]);
    }
}

// Writes the cover under a new id and returns what the cover row needs. A payload without a cover,
// or with a null one, gives nothing; a cover without a storage to put it in is an error and not
// silently dropped.
QCoro::Task<std::optional<RestoredCover>>
PortableWorkBackupRepository::_stageCover(const PortableWorkBackupArchive &archive, const Json &payload,
                                          QString workId, Staging &staging) {
    const auto found = payload.find("cover");
    if (found == payload.end() || found->is_null()) co_return std::nullopt;
    if (!found->is_object()) throw PortableBackupFormatError(QStringLiteral("portable_backup_cover_invalid"));
    if (!_coverStorage) throw StateError(QStringLiteral("portable_backup_cover_storage_unavailable"));
    const Json &record = *found;
    const QString coverId = QStringLiteral("restore-") + _uuidGenerator();
    std::exception_ptr failure;
    try {
        const QByteArray designBytes = archive.read(QStringLiteral("cover/design.json"));
        // The size is checked on the raw bytes, before they are decoded and possibly parsed.
        CoverLegacyJsonAdapter::checkDesignSize(designBytes.size());
        QString design = TextRules::decodeUtf8Strict(designBytes);
        const auto hasBackground = record.find("hasBackground");
        // Only a boolean true counts. With a missing key or another type the design is stored as
        // it came, without a background file.
        if (hasBackground != record.end() && hasBackground->is_boolean() && hasBackground->get<bool>()) {
            const QString sourcePath = portable_payload::requiredText(record, "backgroundSourcePath");
            const QByteArray background = archive.read(QStringLiteral("cover/background.png"));
            // The background is saved before the design, because its absolute path is known only
            // then and has to be written into the design.
            const CoverAssetRef stored =
                co_await _coverStorage->saveBinaryAsset(workId, coverId, background, CoverAssetKind::backgroundImage);
            design = _replaceBackgroundReference(design, sourcePath, stored.absolutePath);
        }
        const QByteArray image = archive.read(QStringLiteral("cover/image.png"));
        const QByteArray thumbnail = archive.read(QStringLiteral("cover/thumbnail.png"));
        const CoverStorageBundle bundle = co_await _coverStorage->saveCoverBundle(workId, coverId, design, image, thumbnail);
        // Marks the point where responsibility changes. Before it a failure is cleaned up at the
        // end of this method; after it _rollBack finds the id and deletes the cover.
        staging.coverId = coverId;
        co_return RestoredCover{record, coverId, bundle};
    } catch (...) {
        // Parked for the same reason as in _restoreUnlocked: the removal below has to be awaited,
        // which a handler does not allow.
        failure = std::current_exception();
    }
    // The background may already be on disk when a later step fails. The id is not in the staging
    // record at that time, so it has to be deleted from here.
    QCoro::Task<> removal = _coverStorage->deleteCover(workId, coverId);
    co_await ignorePortableRestoreFailure(std::move(removal));
    std::rethrow_exception(failure);
}

// Rebuilds the document value by value and counts the hits. A text has to match as a whole: with
// the source "/old/bg.png" the value "/old/bg.png" is replaced, while "see /old/bg.png" stays.
QString PortableWorkBackupRepository::_replaceBackgroundReference(const QString &designJson, const QString &sourcePath,
                                                                  const QString &newPath) {
    const std::string source = json::toStd(sourcePath);
    const Json replacement = portableJsonText(newPath);
    int replaced = 0;
    // A std::function, so that the lambda can call itself by name for nested arrays and objects.
    // It returns new values and leaves the parsed document as it is.
    const std::function<Json(const Json &)> walk = [&](const Json &value) -> Json {
        if (value.is_string()) {
            if (value.get_ref<const std::string &>() == source) {
                ++replaced;
                return replacement;
            }
            return value;
        }
        if (value.is_array()) {
            Json list = Json::array();
            for (const Json &element : value) list.push_back(walk(element));
            return list;
        }
        if (value.is_object()) {
            Json object = Json::object();
            for (const auto &[key, member] : value.items()) object[key] = walk(member);
            return object;
        }
        return value;
    };
    const Json walked = walk(json::parse(designJson));
    // Without a hit the design would not refer to the background that was just saved, so the cover
    // is refused.
    if (replaced == 0) throw StateError(QStringLiteral("portable_backup_cover_background_reference_missing"));
    return QString::fromUtf8(encodePortableBackupJson(walked));
}

// Deletes what a failed restore staged. Images and the cover go first with their failures ignored;
// chapter documents follow, and a failure there does get out, so it must not come before the
// others.
QCoro::Task<> PortableWorkBackupRepository::_rollBack(const Json &payload, QString workId, bool workExisted,
                                                      const Staging &staging) {
    ChapterDocumentStore &documents = _storyRepository->documentStore();
    for (const QString &asset : staging.assetPaths) {
        QCoro::Task<> removal = documents.deleteWorkAsset(asset, workId);
        co_await ignorePortableRestoreFailure(std::move(removal));
    }
    // The id is set only for a cover that was written completely; _stageCover has already cleaned
    // up a partial one.
    if (staging.coverId && _coverStorage) {
        QCoro::Task<> removal = _coverStorage->deleteCover(workId, *staging.coverId);
        co_await ignorePortableRestoreFailure(std::move(removal));
    }
    // A body left behind here is what the caller learns about.
    for (const ChapterDocumentRef &document : staging.documents) {
        co_await documents.deleteChapterFile(document.documentId, workId, document.format);
    }
    // For a work that was here before, files under the plain chapter ids can belong to its present
    // rows, so the rollback ends with the staged names.
    if (workExisted) co_return;
    // The payload is read leniently here, since its own defects may be what brought the restore
    // down. A record that yields no file name is passed over.
    const auto chapters = payload.find("chapters");
    if (chapters == payload.end() || !chapters->is_array()) co_return;
    for (const Json &record : *chapters) {
        std::optional<std::pair<QString, ChapterContentFormat>> body;
        try {
            const ChapterContentFormat format = portable_work_payload::chapterFormat(record);
            body = std::make_pair(portableChapterFileId(record, format), format);
        } catch (const AppException &) {
            continue;
        }
        // _assertNoOrphanChapters found no files under these names before staging began, so this
        // does not reach a body that was there before the restore.
        QCoro::Task<> removal = documents.deleteChapterFile(body->first, workId, body->second);
        co_await ignorePortableRestoreFailure(std::move(removal));
    }
}

// Stores the archive in the one settings row that belongs to this work; a later restore overwrites
// it. The archive is checked before writing and the row is read back afterwards, because the
// restore goes on to delete what this copy preserves.
QCoro::Task<> PortableWorkBackupRepository::_saveSafetyBackup(QString workId, PortableWorkBackupArchive safety) {
    safety.verify();
    // Kept apart for the comparison at the end, as the archive itself is released before the row
    // is written.
    const QByteArray manifest = safety.manifest().encode();
    {
        // Written straight as the canonical UTF-8 text: the objects' Base64 needs no escaping,
        // and a JSON value or a UTF-16 copy of a row of tens of megabytes would hold the work
        // once more.
        std::optional<PortableWorkBackupArchive> held(std::move(safety));
        std::string text = "{\"manifest\":";
        // The manifest goes in as a JSON text, not as a nested object, so reading it back yields
        // the same bytes it was encoded to.
        appendPortableBackupJson(text, Json(std::string(manifest.constData(), size_t(manifest.size()))));
        text += ",\"objects\":{";
        // The 2 stands for the closing "}}" added after the loop.
        size_t size = text.size() + 2;
        // Estimates the final length so the text need not grow by repeated copying. A UTF-16 unit
        // takes at most 3 bytes in UTF-8, and the 6 covers four quotes, a colon and a comma.
        // Base64 turns each started group of 3 bytes into 4 characters: 5 bytes give (5 + 2) / 3 *
        // 4 = 8.
        for (const QString &path : held->paths()) size += size_t(path.size()) * 3 + 6 + size_t(held->read(path).size() + 2) / 3 * 4;
        text.reserve(size);
        bool first = true;
        for (const QString &path : held->paths()) {
            if (!first) text += ',';
            first = false;
            appendPortableBackupJson(text, portableJsonText(path));
            text += ":\"";
            const QByteArray base64 = held->read(path).toBase64();
            text.append(base64.constData(), size_t(base64.size()));
            text += '"';
        }
        text += "}}";
        // The archive is released before the statement is built, so its files and their Base64
        // copies are not held together any longer than needed.
        held.reset();
        // Bound as UTF-8 bytes and stored as text, as every other settings row.
        const QString sql = QStringLiteral(
            "INSERT INTO \"app_settings_entries\" (\"key\", \"value_json\", \"updated_at\") VALUES (?, CAST(? AS TEXT), ?) "
            "ON CONFLICT (\"key\") DO UPDATE SET \"value_json\" = excluded.\"value_json\", "
            "\"updated_at\" = excluded.\"updated_at\"");
        // The byte array makes its own copy of the text, which is why the string can be emptied
        // right after this.
        SqlArgs args{SqlValue(safetyBackupKey(workId)), SqlValue(QByteArray(text.data(), qsizetype(text.size()))),
                     SqlValue(_storyRepository->clock()->nowMs())};
        text = std::string();
        const TableUpdates updates{TableUpdate::updated(QStringLiteral("app_settings_entries"))};
        AppDatabase &database = _storyRepository->database();
        co_await database.execute(sql, std::move(args), updates);
    }
    // Reading back runs the full path a later recovery would take, including Base64 decoding and
    // verification. A missing row or a different manifest ends the restore while the work is still
    // untouched.
    const std::optional<PortableWorkBackupArchive> stored = co_await readSafetyBackup(workId);
    if (!stored || stored->manifest().encode() != manifest) {
        throw StateError(QStringLiteral("portable_backup_safety_verification_failed"));
    }
}

// The counterpart of _saveSafetyBackup. A missing row is a normal result and gives nothing, while
// a row that is present but damaged throws, so the caller can tell the two apart.
QCoro::Task<std::optional<PortableWorkBackupArchive>> PortableWorkBackupRepository::readSafetyBackup(QString workId) {
    AppDatabase &database = _storyRepository->database();
    const QString key = safetyBackupKey(workId);
    // Read as its UTF-8 bytes: the row holds every file of the work, and a UTF-16 copy
    // would double it.
    const QString sql =
        QStringLiteral("SELECT CAST(\"value_json\" AS BLOB) FROM \"app_settings_entries\" WHERE \"key\" = ?");
    const SqlArgs args{SqlValue(key)};
    SqlRows rows = co_await database.select(sql, args);
    if (rows.isEmpty()) co_return std::nullopt;
    QByteArray text = rows.at(0, 0).blob();
    // Rows, text and parsed value each hold the complete backup, so every stage is emptied as soon
    // as the next one has been made from it.
    rows = SqlRows();
    Json value = json::parseBytes(text);
    text = QByteArray();
    // Looking up a key is meant for objects, so any other value gets the end position and falls
    // into the error below.
    const auto manifestText = value.is_object() ? value.find("manifest") : value.end();
    if (!value.is_object() || manifestText == value.end() || !manifestText->is_string()) {
        throwPortableJsonType(QStringLiteral("The safety backup's \"manifest\" must be a text"));
    }
    PortableWorkBackupManifest manifest =
        PortableWorkBackupManifest::decode(QByteArray::fromStdString(manifestText->get<std::string>()));
    // The row is found by its key, but the manifest inside has to name the same work as well.
    if (manifest.workId() != workId) {
        throw PortableBackupFormatError(QStringLiteral("portable_backup_safety_work_mismatch"));
    }
    const auto objects = value.find("objects");
    if (objects == value.end() || !objects->is_object()) {
        throwPortableJsonType(QStringLiteral("The safety backup's \"objects\" must be an object"));
    }
    PortableBackupObjectBytes bytes;
    bytes.reserve(qsizetype(objects->size()));
    for (auto &[path, encoded] : objects->items()) {
        if (!encoded.is_string()) throwPortableJsonType(QStringLiteral("A safety backup object must be a text"));
        // Without the abort flag Qt skips characters that are not Base64 and returns whatever is
        // left. With it, a damaged text shows in the status and is refused.
        QByteArray::FromBase64Result decoded = QByteArray::fromBase64Encoding(
            QByteArray::fromStdString(encoded.get_ref<const std::string &>()),
            QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
        if (decoded.decodingStatus != QByteArray::Base64DecodingStatus::Ok) {
            throw PortableBackupFormatError(QStringLiteral("portable_backup_base64_invalid"));
        }
        // Each text goes once decoded, so the row is never held twice over.
        encoded = nullptr;
        bytes.append({json::toQString(path), std::move(decoded.decoded)});
    }
    PortableWorkBackupArchive archive(std::move(manifest), bytes);
    // Verified again after decoding, so an archive returned from here has passed the same check as
    // one about to be restored.
    archive.verify();
    co_return archive;
}

void keepReplacedChaptersInHistory(PortableWorkBackupRepository &backups, std::shared_ptr<StoryWorkspaceRepository> workspace) {
    // The lambda holds the workspace by shared pointer, so the workspace lives at least as long as
    // this keeper is set. There is one keeper per repository, and setting it replaces the one
    // before.
    backups.keepReplacedChapter = [workspace](QString chapterId, QString markdown) {
        return workspace->saveChapterSnapshot(std::move(chapterId), std::move(markdown), QStringLiteral("before_cloud_restore"),
                                              true);
    };
}

} // namespace inkvale
