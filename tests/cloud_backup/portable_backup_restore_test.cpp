/*
 * Runs whole restores on test devices that have their own database and workspace folder. The usual
 * path is to seed a work, capture it with createBackup, change the archive or the device, restore,
 * and then compare rows, files and the safety row. A restore first stores the local work as a
 * safety copy, then brings in the archive under fresh file names, and on failure leaves the old
 * rows and files as they were. Later tests cover refusals that come before the safety copy, the
 * queue for operations on one work, and the checks on reading the safety row. Coroutines are run
 * to their end with blockingWait, except where overlap is the point.
 */
#include "app/platform/app_tasks.h"
#include "data/database/app_settings_entries_table.h"
#include "shared/domain/open_editor_registry.h"
#include "features/cloud_backup/data/cloud_backup_local_archive_store.h"
#include "features/cloud_backup/data/portable_work_backup_repository.h"
#include "features/cloud_backup/domain/portable_backup_json.h"
#include "features/cover/domain/cover_legacy_json_adapter.h"
#include "features/library/application/chapter_editor_repository.h"
#include "features/library/presentation/library_chapter_editor_page.h"
#include "features/settings/data/database_app_settings_repository.h"
#include "features/story/data/story_workspace_repository.h"
#include "features/story/domain/story_content_hash.h"

#include "backup_device.h"
#include "portable_backup_test_support.h"
#include "shared_kit_test_support.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>

#include <qcoro/qcorotimer.h>

#include <gtest/gtest.h>

using namespace inkvale;
using test::BackupDevice;
using test::LocaleScope;

namespace {

// The names of the seeded work, which also appear in the expected paths and error texts. Chapter 2
// is the raw text one, stored as .txt with the body "Plain text, no images.", so tests can edit it
// without touching image references.
const QString restoreWork = QStringLiteral("w-harbour");
const QString restoreCh1 = QStringLiteral("w-harbour-ch-1");
const QString restoreCh2 = QStringLiteral("w-harbour-ch-2");

// Waits for the restore inside outcomeOf, so an exception from the coroutine comes back as a
// string. By default there is no still-current check, and the work asked for is the fixture's.
std::string restoreOutcome(BackupDevice &device, const PortableWorkBackupArchive &archive,
                           std::function<void()> stillCurrent = {}, const QString &workId = restoreWork) {
    return test::outcomeOf([&] { blockingWait(device.backups->restoreBackup(archive, stillCurrent, workId)); });
}

// The archive with its payload and objects changed, descriptors made anew from the bytes.
PortableWorkBackupArchive rebuilt(const PortableWorkBackupArchive &archive, const std::function<void(Json &)> &payloadChange,
                                  const std::function<void(PortableBackupObjectBytes &)> &objectsChange = {}) {
    // Works on copies, so one good archive can be the base for many damaged ones. The manifest
    // keeps its work id even when the payload's own work id is changed, which lets the two
    // disagree.
    Json payload = archive.manifest().workPayload();
    if (payloadChange) payloadChange(payload);
    PortableBackupObjectBytes objects;
    for (const QString &path : archive.paths()) objects.append({path, archive.read(path)});
    if (objectsChange) objectsChange(objects);
    QList<PortableBackupObject> descriptors;
    // Describing the changed bytes afresh keeps sizes and digests right, so verification passes
    // and the restore goes on to the check a case is aimed at. An object taken out loses its
    // descriptor too. The original MIME types are replaced by a single one.
    for (const auto &[path, bytes] : objects) {
        descriptors << portableBackupObjectForBytes(bytes, path, QStringLiteral("application/octet-stream"));
    }
    return PortableWorkBackupArchive(PortableWorkBackupManifest(descriptors, archive.manifest().workId(), payload), objects);
}

// Reads the stored text directly, without the checks of readSafetyBackup, and returns an empty
// string when there is no row. A test can thus tell whether a safety copy was written at all.
QString safetyRow(BackupDevice &device) {
    const SqlRows rows = blockingWait(device.database->select(
        QStringLiteral("SELECT value_json FROM app_settings_entries WHERE key = ?"),
        {SqlValue(PortableWorkBackupRepository::safetyBackupKey(restoreWork))}));
    return rows.isEmpty() ? QString() : rows.at(0, 0).text();
}

// The payload without what belongs to one device: body hashes (bodies name images by
// absolute path), image source paths, the cover's id and background path.
Json portablePart(Json payload) {
    for (Json &chapter : payload["chapters"]) chapter.erase("contentHash");
    payload.erase("attachments");
    // Looks before using the key, because indexing a missing member of a non-const Json object
    // would add it.
    if (payload.contains("cover")) {
        payload["cover"].erase("coverId");
        payload["cover"].erase("backgroundSourcePath");
    }
    return payload;
}

// A body with every image path turned into its place below the work's asset folder.
QString withAssetPlaces(QString text, const BackupDevice &device) {
    const QString base = device.workFolder(restoreWork) + QStringLiteral("/chapter_assets/");
    static const QRegularExpression restoreFolder(QStringLiteral("restore-[0-9a-f-]{36}/"));
    text.replace(base, QStringLiteral("<assets>/"));
    text.replace(QStringLiteral("<assets>/./"), QStringLiteral("<assets>/"));
    text.remove(restoreFolder);
    return text;
}

// Paths are relative to the work folder, so lists from different devices can be compared. They are
// sorted because QDirIterator promises no order.
QStringList imagesBelow(const BackupDevice &device) {
    QStringList images;
    QDirIterator it(device.workFolder(restoreWork) + QStringLiteral("/chapter_assets"), QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) images << QDir(device.workFolder(restoreWork)).relativeFilePath(it.next());
    images.sort();
    return images;
}

// The second device starts without the work. The restored copy is judged by capturing it again, so
// what is compared is the same kind of archive on both sides and not the database rows.
TEST(PortableBackupRestoreTest, AWorkCapturedOnOneDeviceIsRestoredWholeOnAnother) {
    const LocaleScope locale(QStringLiteral("en"));
    BackupDevice a;
    a.seedFixtureWork(restoreWork);
    const PortableWorkBackupArchive archive = blockingWait(a.backups->createBackup(restoreWork));

    BackupDevice b;
    ASSERT_EQ(restoreOutcome(b, archive), "ok");
    // A work new on the device keeps no safety copy.
    EXPECT_TRUE(safetyRow(b).isEmpty());
    const PortableWorkBackupArchive copy = blockingWait(b.backups->createBackup(restoreWork));
    // Bodies name their images by absolute path, so hashes and source paths differ between devices
    // by nature. They are removed here and compared separately below.
    EXPECT_EQ(portablePart(copy.manifest().workPayload()), portablePart(archive.manifest().workPayload()));
    // The expected names fix the sequence of ids a restore takes: number 1 names the image folder
    // and number 5 the cover. Taking ids in another order changes these texts.
    EXPECT_EQ(copy.manifest().workPayload()["cover"]["coverId"], "restore-00000000-0000-4000-8000-000000000005");
    for (const QString &chapter : {restoreCh1, restoreCh2, QStringLiteral("w-harbour-ch-3")}) {
        EXPECT_EQ(withAssetPlaces(b.chapterBody(chapter), b), withAssetPlaces(a.chapterBody(chapter), a))
            << chapter.toStdString();
        // The body file gets a name with ".restore." in it and doesn't reuse the name it had on
        // the first device.
        EXPECT_TRUE(blockingWait(b.story->getChapterOrThrow(chapter)).contentPath->contains(QStringLiteral(".restore.")));
    }
    EXPECT_EQ(imagesBelow(b), (QStringList{QStringLiteral("chapter_assets/restore-00000000-0000-4000-8000-000000000001/ch-1/gull.png"),
                                           QStringLiteral("chapter_assets/restore-00000000-0000-4000-8000-000000000001/ch-1/harbour.png")}));
    // The list above shows just names; this compares the image's bytes.
    EXPECT_EQ(test::readFile(b.workFolder(restoreWork) +
                             QStringLiteral("/chapter_assets/restore-00000000-0000-4000-8000-000000000001/ch-1/harbour.png")),
              test::fixtureImageBytes(1));
    // The design document names the background where this device stored it.
    const Json design = json::parse(QString::fromUtf8(copy.read(QStringLiteral("cover/design.json"))));
    EXPECT_EQ(json::toQString(design["layers"][0]["src"].get<std::string>()),
              json::toQString(copy.manifest().workPayload()["cover"]["backgroundSourcePath"].get<std::string>()));
    EXPECT_EQ(blockingWait(b.story->getWorkOrThrow(restoreWork)).coverUri,
              b.workspaceRoot() + QStringLiteral("/covers/w-harbour/restore-00000000-0000-4000-8000-000000000005_thumb.png"));

    // The chapter page of the second device opens every chapter.
    auto workspace = std::make_shared<StoryWorkspaceRepository>(b.database, b.story, b.covers);
    auto editorRepository = std::make_shared<ChapterEditorRepository>(workspace);
    for (const QString &chapter : {restoreCh1, restoreCh2, QStringLiteral("w-harbour-ch-3")}) {
        LibraryChapterRouteArguments arguments;
        arguments.repository = workspace;
        arguments.workId = restoreWork;
        arguments.chapterId = chapter;
        LibraryChapterEditorPage page(arguments, editorRepository);
        // The page loads asynchronously, so the wait lets the event loop run until the editor is
        // shown, for at most ten seconds.
        ASSERT_TRUE(test::waitUntil([&] { return page.bodyState() == LibraryChapterEditorPage::BodyState::editor; }, 10000))
            << chapter.toStdString();
        ASSERT_TRUE(page.content());
    }
}

// Restores the same archive twice over an existing work. The first round shows what the safety
// copy holds, the second that it is replaced by a newer one and that file names are never reused.
TEST(PortableBackupRestoreTest, RestoringOverALocalWorkKeepsItInTheSafetyRowAndGivesNewNamesEachTime) {
    BackupDevice device;
    device.seedFixtureWork(restoreWork);
    const PortableWorkBackupArchive first = blockingWait(device.backups->createBackup(restoreWork));
    // Edited after the capture, so the archive and the local work differ. The old text can then
    // come only from the archive and the new text only from the safety copy.
    device.writeChapter(restoreCh2, QStringLiteral("Edited since."));
    // Content snapshots are among the types a backup excludes. The row and its file stand for
    // local data that belongs to the replaced chapter, and the file has to go with it.
    device.exec(QStringLiteral("INSERT INTO story_content_snapshots (id, work_id, chapter_id, snapshot_path, content_hash, "
                               "created_at) VALUES ('s1', ?, ?, 'x', 'h', 1)"),
                {SqlValue(restoreWork), SqlValue(restoreCh2)});
    const QString snapshotFile = device.workFolder(restoreWork) + QStringLiteral("/chapters/w-harbour-ch-2.snapshot.s1.md");
    test::writeFile(snapshotFile, "old");

    ASSERT_EQ(restoreOutcome(device, first), "ok");
    EXPECT_EQ(device.chapterBody(restoreCh2), QStringLiteral("Plain text, no images."));
    const std::optional<PortableWorkBackupArchive> safety = blockingWait(device.backups->readSafetyBackup(restoreWork));
    ASSERT_TRUE(safety);
    EXPECT_EQ(QString::fromUtf8(safety->read(QStringLiteral("chapters/w-harbour-ch-2.txt"))), QStringLiteral("Edited since."));
    EXPECT_FALSE(QFile::exists(snapshotFile));
    // Kept as text now, because the row will point to another file after the second restore.
    const QString firstPath = *blockingWait(device.story->getChapterOrThrow(restoreCh2)).contentPath;

    // Captures the state between the two restores, which is exactly what the second safety copy
    // must contain.
    const PortableWorkBackupArchive restored = blockingWait(device.backups->createBackup(restoreWork));
    ASSERT_EQ(restoreOutcome(device, first), "ok");
    const QString secondPath = *blockingWait(device.story->getChapterOrThrow(restoreCh2)).contentPath;
    EXPECT_NE(firstPath, secondPath);
    EXPECT_TRUE(secondPath.contains(QStringLiteral("w-harbour-ch-2.restore.")));
    // The second safety copy is the first restore's result; the files it replaced are gone.
    EXPECT_EQ(blockingWait(device.backups->readSafetyBackup(restoreWork))->manifest().encode(), restored.manifest().encode());
    // The stored content path is relative to the workspace root, so the root is put in front
    // before looking for the file.
    EXPECT_FALSE(QFile::exists(device.workspaceRoot() + QLatin1Char('/') + firstPath));
    EXPECT_TRUE(QFile::exists(device.workspaceRoot() + QLatin1Char('/') + secondPath));
}

// Each round captures the result of the round before, so from the second round on the images
// already lie in a restore folder. If a restore put its new folder above the old one, the count of
// "restore-" would be 2 in that round and 3 in the next.
TEST(PortableBackupRestoreTest, TheReplacedFilesGoAndImagesNeverSinkDeeperThanOneRestoreFolder) {
    BackupDevice device;
    device.seedFixtureWork(restoreWork);
    const QStringList before = device.workFiles(restoreWork);
    for (int round = 0; round < 3; ++round) {
        const PortableWorkBackupArchive current = blockingWait(device.backups->createBackup(restoreWork));
        ASSERT_EQ(restoreOutcome(device, current), "ok") << round;
        for (const QString &image : imagesBelow(device)) {
            EXPECT_EQ(image.count(QStringLiteral("restore-")), 1) << image.toStdString();
        }
        EXPECT_EQ(imagesBelow(device).size(), 2);
    }
    // Only the last restore's bodies, images and cover remain.
    const QStringList after = device.workFiles(restoreWork);
    for (const QString &file : before) EXPECT_FALSE(after.contains(file)) << file.toStdString();
    // Three chapter bodies, two images and four cover files. A larger number means that files from
    // an earlier round were left behind.
    EXPECT_EQ(after.size(), 3 + 2 + 4);
    EXPECT_EQ(device.chapterBody(restoreCh2), QStringLiteral("Plain text, no images."));
}

// The safety copy must not be stricter than the situation allows. With an image gone an ordinary
// capture fails, but a restore is how the user would repair the work, so it goes ahead with what
// can still be kept and writes a line to the log.
TEST(PortableBackupRestoreTest, ABodyEditedOutsideTheApplicationStillRestoresAndIsKeptInTheSafetyRow) {
    BackupDevice device;
    device.seedFixtureWork(restoreWork);
    const PortableWorkBackupArchive cloud = blockingWait(device.backups->createBackup(restoreWork));
    // Written straight to disk, past the repository, so the chapter's row knows nothing of the new
    // text.
    test::writeFile(device.workFolder(restoreWork) + QStringLiteral("/chapters/w-harbour-ch-2.txt"), "Typed elsewhere.");
    QFile::remove(device.assetPath(restoreWork, QStringLiteral("ch-1/gull.png")));
    // Shows that the damage is real: the same state that the restore accepts below is refused by
    // createBackup.
    EXPECT_EQ(test::outcomeOf([&] { blockingWait(device.backups->createBackup(restoreWork)); }),
              "state:portable_backup_chapter_asset_missing");

    // Must exist before the restore starts, or the line about the safety copy would be missed.
    const test::ConsoleCapture console;
    ASSERT_EQ(restoreOutcome(device, cloud), "ok");
    EXPECT_EQ(device.chapterBody(restoreCh2), QStringLiteral("Plain text, no images."));
    const auto safety = blockingWait(device.backups->readSafetyBackup(restoreWork));
    ASSERT_TRUE(safety);
    EXPECT_EQ(safety->read(QStringLiteral("chapters/w-harbour-ch-2.txt")), QByteArrayLiteral("Typed elsewhere."));
    EXPECT_TRUE(console.lines().join('\n').contains(QStringLiteral("[cloud_backup] safety copy of work w-harbour")));
}

// The device has no row for the work, so no safety copy could hold the stray file's text. The
// restore refuses instead of deleting or adopting it, adds no rows, and leaves the file as the
// only one in the work's folder.
TEST(PortableBackupRestoreTest, AWorkNewOnTheDeviceIsRefusedWhileABodyFileOfItsChaptersLiesThere) {
    BackupDevice a;
    a.seedFixtureWork(restoreWork);
    const PortableWorkBackupArchive archive = blockingWait(a.backups->createBackup(restoreWork));
    BackupDevice b;
    test::writeFile(b.workFolder(restoreWork) + QStringLiteral("/chapters/w-harbour-ch-2.txt"), "orphan");
    EXPECT_EQ(restoreOutcome(b, archive), "state:portable_backup_orphan_chapter_exists");
    EXPECT_EQ(b.count(QStringLiteral("SELECT COUNT(*) FROM story_works")), 0);
    EXPECT_EQ(b.workFiles(restoreWork), QStringList{QStringLiteral("works/w-harbour/chapters/w-harbour-ch-2.txt")});
}

// Each case gets a fresh device with the same work and an archive that fails at some stage.
// Afterwards the rows and the file list must be as before, while the safety copy stays. It
// therefore has to be stored before the archive's contents are judged and outside the transaction
// that is rolled back.
TEST(PortableBackupRestoreTest, EveryFailureRollsBackToTheRowsAndFilesBeforeAndKeepsTheSafetyRow) {
    BackupDevice source;
    source.seedFixtureWork(restoreWork);
    const PortableWorkBackupArchive good = blockingWait(source.backups->createBackup(restoreWork));
    const auto payload = [&](std::function<void(Json &)> change) { return rebuilt(good, std::move(change)); };
    const auto objects = [&](std::function<void(PortableBackupObjectBytes &)> change) {
        return rebuilt(good, {}, std::move(change));
    };
    // The inner function takes its own copy of the path, because it runs after the argument is
    // gone.
    const auto dropObject = [](const QString &path) {
        return [path](PortableBackupObjectBytes &list) {
            list.removeIf([&](const auto &entry) { return entry.first == path; });
        };
    };
    const auto throwing = [](int onCall) {
        // The counter is shared because std::function objects are copied into the table and into
        // the call. With a counter in each copy, the calls wouldn't add up.
        auto calls = std::make_shared<int>(0);
        return std::function<void()>([calls, onCall] {
            if (++*calls == onCall) throw StateError(QStringLiteral("cancelled"));
        });
    };
    // The cases cover attachment lists, missing objects, chapter ids, body and cover contents,
    // cancellation and row conflicts. The last one changes the payload's work id but not the
    // manifest's, so the mismatch is found after the safety copy has been made. A differing
    // manifest id is refused before that, with the same error text.
    const struct {
        const char *name;
        PortableWorkBackupArchive archive;
        std::function<void()> stillCurrent;
        const char *expected;
    } cases[] = {
        {"attachments not a list", payload([](Json &p) { p["attachments"] = Json::object(); }), {},
         "format:portable_backup_attachments_invalid"},
        {"attachment without assetPath", payload([](Json &p) { p["attachments"][1].erase("assetPath"); }), {},
         "format:portable_backup_attachments_invalid"},
        {"attachment leaving its folder", payload([](Json &p) { p["attachments"][1]["assetPath"] = "chapter_assets/../x.png"; }),
         {}, "format:portable_backup_attachments_invalid"},
        {"attachment with a backslash", payload([](Json &p) { p["attachments"][1]["assetPath"] = "chapter_assets/a\\b.png"; }),
         {}, "format:portable_backup_attachments_invalid"},
        {"attachment with an empty source", payload([](Json &p) { p["attachments"][1]["sourcePath"] = ""; }), {},
         "format:portable_backup_attachments_invalid"},
        {"an image object missing", objects(dropObject(QStringLiteral("attachments/1"))), {},
         "state:portable_backup_object_missing"},
        {"a body object missing", objects(dropObject(QStringLiteral("chapters/w-harbour-ch-3.md"))), {},
         "state:portable_backup_object_missing"},
        {"a chapter id with a separator", payload([](Json &p) { p["chapters"][2]["id"] = "a/b"; }), {},
         "format:portable_backup_payload_invalid"},
        {"a chapter id of dots", payload([](Json &p) { p["chapters"][2]["id"] = ".."; }), {},
         "format:portable_backup_payload_invalid"},
        {"a body that is not UTF-8",
         objects([](PortableBackupObjectBytes &list) {
             for (auto &entry : list) {
                 // C3 announces a two-byte sequence, but 28 is an opening bracket and not a
                 // continuation byte. The digest is made from these same bytes, so it matches and
                 // just the decoding can fail.
                 if (entry.first == QLatin1String("chapters/w-harbour-ch-2.txt")) entry.second = QByteArray("\xC3\x28");
             }
         }),
         {}, "other:invalid_utf8"},
        {"a design past its cap",
         objects([](PortableBackupObjectBytes &list) {
             for (auto &entry : list) {
                 if (entry.first == QLatin1String("cover/design.json")) {
                     // The padding alone has the length of the cap and the JSON around it adds ten
                     // bytes. The document is still well formed, so its size is the reason for the
                     // refusal.
                     entry.second = "{\"pad\":\"" + QByteArray(CoverLegacyJsonAdapter::maxDesignBytes, 'x') + "\"}";
                 }
             }
         }),
         {}, "other:cover_design_too_large"},
        {"cover not an object", payload([](Json &p) { p["cover"] = 5; }), {}, "format:portable_backup_cover_invalid"},
        {"background without its source", payload([](Json &p) { p["cover"].erase("backgroundSourcePath"); }), {},
         "format:portable_backup_payload_invalid"},
        {"design not naming the background",
         payload([](Json &p) { p["cover"]["backgroundSourcePath"] = "/elsewhere/bg.png"; }), {},
         "state:portable_backup_cover_background_reference_missing"},
        {"still-current check before the transaction", good, throwing(1), "state:cancelled"},
        {"still-current check inside the transaction", good, throwing(2), "state:cancelled"},
        {"a block id another work uses", payload([](Json &p) { p["blocks"][0]["id"] = "other-block"; }), {},
         "other:sqlite_error"},
        {"a payload work of another id", payload([](Json &p) { p["work"]["id"] = "someone"; }), {},
         "state:portable_backup_work_mismatch"},
    };
    for (const auto &c : cases) {
        BackupDevice device;
        device.seedFixtureWork(restoreWork);
        device.exec(QStringLiteral("INSERT INTO story_works (id, title, created_at, updated_at) VALUES ('other', 'O', 1, 1)"));
        // Takes the id that one case gives to a restored block. The insert then breaks a database
        // constraint, which tests the rollback after the restore has begun to write.
        device.exec(QStringLiteral("INSERT INTO story_blocks (id, work_id, kind, created_at, updated_at) "
                                   "VALUES ('other-block', 'other', 'character', 1, 1)"));
        // Taken after the extra work is inserted, so that it counts as part of the state to be
        // kept.
        const QString rows = device.storyDump();
        const QStringList files = device.workFiles(restoreWork);
        EXPECT_EQ(restoreOutcome(device, c.archive, c.stillCurrent), c.expected) << c.name;
        EXPECT_EQ(device.storyDump(), rows) << c.name;
        EXPECT_EQ(device.workFiles(restoreWork), files) << c.name;
        const auto safety = blockingWait(device.backups->readSafetyBackup(restoreWork));
        ASSERT_TRUE(safety) << c.name;
        // The device was seeded like the source, so a full safety copy has the same paths in the
        // same order.
        EXPECT_EQ(safety->paths(), good.paths()) << c.name;
    }
}

// These refusals come before the safety copy, except in the last part, where the work changes
// after it. The presence of the safety row is what tells the two kinds apart.
TEST(PortableBackupRestoreTest, ARestoreIsRefusedBeforeAnythingWhenItCannotBeginOrTheWorkChanged) {
    BackupDevice device;
    device.seedFixtureWork(restoreWork);
    const PortableWorkBackupArchive good = blockingWait(device.backups->createBackup(restoreWork));
    const QString rows = device.storyDump();

    // Objects and payload are those of the good archive and just the manifest's work id differs,
    // so no other check can be the cause of the refusal.
    const PortableWorkBackupArchive foreign(
        PortableWorkBackupManifest(good.manifest().objects(), QStringLiteral("someone"), good.manifest().workPayload()),
        [&] {
            PortableBackupObjectBytes list;
            for (const QString &path : good.paths()) list.append({path, good.read(path)});
            return list;
        }());
    EXPECT_EQ(restoreOutcome(device, foreign), "state:portable_backup_work_mismatch");
    // An object the manifest doesn't list fails verification, which runs before anything is
    // stored.
    PortableBackupObjectBytes extra;
    for (const QString &path : good.paths()) extra.append({path, good.read(path)});
    extra.append({QStringLiteral("unlisted"), QByteArrayLiteral("x")});
    EXPECT_EQ(restoreOutcome(device, PortableWorkBackupArchive(good.manifest(), extra)),
              "format:portable_backup_object_unlisted");
    EXPECT_TRUE(safetyRow(device).isEmpty());

    // An open editor keeps the work closed to restores: no safety row either.
    auto editors = std::make_shared<OpenEditorRegistry>();
    // The guard wraps the repository and asks the registry first. Being registered is enough to
    // block a restore: this editor reports itself clean and is refused all the same.
    EditorGuardedCloudArchiveStore store(device.backups, editors);
    const auto token = editors->registerEditor(
        restoreWork, [] () -> QCoro::Task<> { co_return; }, [] { return false; }, [] { return std::optional<QString>(); },
        [] { return OpenEditorSaveStatus::clean; });
    EXPECT_EQ(test::outcomeOf([&] { blockingWait(store.restore(good, {}, restoreWork)); }),
              "state:cloud_backup_close_editor_before_restore");
    EXPECT_TRUE(safetyRow(device).isEmpty());
    // Unregistering needs the token from registration. The capture that follows shows that the
    // wrapper works again and that the refused attempts changed nothing in the work.
    editors->unregister(restoreWork, token);
    EXPECT_EQ(blockingWait(store.capture(restoreWork)).manifest().encode(), good.manifest().encode());

    // Something writes to the work between the safety copy and the staging.
    int reads = 0;
    // The hook runs after each document read and acts on the first read of chapter 2, which is the
    // one for the safety copy. The write is queued on the event loop, so it happens after the body
    // was captured. The file then no longer matches that copy, and the restore stops instead of
    // overwriting text nobody has saved.
    device.store->afterRead = [&device, &reads](QString documentId) -> QCoro::Task<> {
        if (documentId == restoreCh2 && ++reads == 1) {
            // The first capture is the safety copy: the body changes once it was read.
            QMetaObject::invokeMethod(qApp, [&device] {
                test::writeFile(device.workFolder(restoreWork) + QStringLiteral("/chapters/w-harbour-ch-2.txt"), "changed");
            }, Qt::QueuedConnection);
        }
        co_return;
    };
    const std::function<void()> none;
    EXPECT_EQ(restoreOutcome(device, good, none), "state:portable_backup_restore_target_changed");
    // The hook refers to the local counter, which is destroyed before the device, so it is taken
    // off as soon as it has done its work.
    device.store->afterRead = {};
    EXPECT_EQ(device.storyDump(), rows);
    EXPECT_FALSE(safetyRow(device).isEmpty());
}

// Operations on the same work wait for each other, while another work has its own mutex. The first
// half tests the queue with small recorded steps, the second half with a real capture and restore.
TEST(PortableBackupRestoreTest, OperationsOnOneWorkRunInRequestOrderAndOtherWorksDoNotWait) {
    BackupDevice device;
    device.seedFixtureWork(restoreWork);
    const PortableWorkBackupArchive good = blockingWait(device.backups->createBackup(restoreWork));
    QStringList order;
    // Records its start and end, with pauses of 5 ms between them that give other tasks a chance
    // to run. A failing step throws after recording its end, so the order shows whether the next
    // one was let in.
    const auto step = [&](const QString &name, bool fail, int waits) {
        return std::function<QCoro::Task<int>()>([&order, name, fail, waits]() -> QCoro::Task<int> {
            order << name + QStringLiteral(" start");
            for (int i = 0; i < waits; ++i) co_await QCoro::sleepFor(std::chrono::milliseconds(5));
            order << name + QStringLiteral(" end");
            if (fail) throw StateError(QStringLiteral("failed"));
            co_return 1;
        });
    };
    // a1 pauses four times, about 20 ms in all. In that time b, on another work, runs from start
    // to end, but a2 may not start until a1 has ended. The failure of a1 must still release the
    // mutex, or a2 would wait forever.
    const auto first = test::startDetached(device.backups->_mutexFor(restoreWork)->protect(step(QStringLiteral("a1"), true, 4)));
    const auto second = test::startDetached(device.backups->_mutexFor(restoreWork)->protect(step(QStringLiteral("a2"), false, 1)));
    const auto other = test::startDetached(device.backups->_mutexFor(QStringLiteral("w2"))->protect(step(QStringLiteral("b"), false, 0)));
    // Waits for the two that succeed. a1 ends without a value, and because a2 runs after it, it is
    // over by then.
    ASSERT_TRUE(test::waitUntil([&] { return second->has_value() && other->has_value(); }));
    EXPECT_EQ(order, (QStringList{QStringLiteral("a1 start"), QStringLiteral("b start"), QStringLiteral("b end"),
                                  QStringLiteral("a1 end"), QStringLiteral("a2 start"), QStringLiteral("a2 end")}));
    EXPECT_FALSE(first->has_value());

    // A capture and a restore asked for together: the capture sees the work before the
    // restore, and a failing capture lets the restore run.
    device.writeChapter(restoreCh2, QStringLiteral("Newer."));
    // Makes the capture fail and at the same time shows the order: had the restore run first, the
    // image would be back and the capture would succeed.
    QFile::remove(device.assetPath(restoreWork, QStringLiteral("ch-1/gull.png")));
    std::string captured;
    // The repository and the result pointer are passed as parameters, not captured. The lambda is
    // a temporary that is gone once the coroutine first suspends, whereas parameters live in the
    // coroutine's frame. The error is caught inside because no caller waits for this task.
    detachTask([](std::shared_ptr<PortableWorkBackupRepository> backups, std::string *captured) -> QCoro::Task<> {
        try {
            co_await backups->createBackup(restoreWork);
            *captured = "ok";
        } catch (const StateError &error) {
            *captured = error.message().toStdString();
        }
    }(device.backups, &captured));
    // Asked for without waiting for the capture, so both are pending on the same work and the
    // order of the requests decides.
    const auto restored = test::startDetached(device.backups->restoreBackup(good, {}, restoreWork));
    ASSERT_TRUE(test::waitUntil([&] { return *restored; }));
    EXPECT_EQ(captured, "portable_backup_chapter_asset_missing");
    EXPECT_EQ(device.chapterBody(restoreCh2), QStringLiteral("Plain text, no images."));
}

// Safety copies share a table with the settings and can be very large. Loading the whole table
// would read them at each start, so the load has to name the keys it wants.
TEST(PortableBackupRestoreTest, TheSettingsLoadReadsOnlyItsOwnRowsBesideALargeSafetyRow) {
    BackupDevice device;
    // One row of 50 million characters stands in for a safety copy, beside one ordinary setting
    // that proves the load still finds its own values.
    device.exec(QStringLiteral("INSERT INTO app_settings_entries (key, value_json, updated_at) VALUES (?, ?, 1), (?, ?, 1)"),
                {SqlValue(PortableWorkBackupRepository::safetyBackupKey(restoreWork)), SqlValue(QString(50'000'000, QLatin1Char('x'))),
                 SqlValue(QStringLiteral("settings.editor.autosave_delay_ms")), SqlValue(QStringLiteral("1200"))});
    DatabaseAppSettingsRepository settings(device.database);
    // Started after the inserts, so that just the statements of the load are logged.
    device.startStatementLog();
    const AppSettingsState state = blockingWait(settings.load());
    const QStringList statements = device.stopStatementLog();
    EXPECT_EQ(state.autosaveDelayMillis, 1200);
    // Without this check an empty log would let the loop below pass without testing anything.
    ASSERT_FALSE(statements.isEmpty());
    for (const QString &statement : statements) {
        EXPECT_TRUE(statement.contains(QStringLiteral("\"key\" IN ("))) << statement.toStdString();
        EXPECT_FALSE(statement.contains(QStringLiteral("cloud_backup.safety."))) << statement.toStdString();
    }
}

// The stored row isn't taken on faith: reading it decodes the base64, checks the work id and
// compares the objects with the manifest. Each damaged version is made from the same good row, so
// the changes don't add up.
TEST(PortableBackupRestoreTest, TheSafetyRowIsCheckedWhenReadBack) {
    BackupDevice device;
    device.seedFixtureWork(restoreWork);
    const PortableWorkBackupArchive good = blockingWait(device.backups->createBackup(restoreWork));
    ASSERT_EQ(restoreOutcome(device, good), "ok");
    const QString row = safetyRow(device);
    // Overwrites the row in place and reads it back through the repository, which returns the
    // outcome for exactly that text.
    const auto put = [&](const QString &value) {
        device.exec(QStringLiteral("UPDATE app_settings_entries SET value_json = ? WHERE key = ?"),
                    {SqlValue(value), SqlValue(PortableWorkBackupRepository::safetyBackupKey(restoreWork))});
        return test::outcomeOf([&] { blockingWait(device.backups->readSafetyBackup(restoreWork)); });
    };
    // Stored compactly, manifest first, objects in archive order.
    EXPECT_TRUE(row.startsWith(QStringLiteral("{\"manifest\":\"{\\\"schemaVersion\\\":1,")));
    EXPECT_TRUE(row.contains(QStringLiteral("\"objects\":{\"attachments/0\":\"")));
    EXPECT_EQ(put(row), "ok");
    QString badBase64 = row;
    // An asterisk isn't in the base64 alphabet, so the text must be refused and not decoded with
    // the character skipped.
    badBase64.replace(QStringLiteral("\"attachments/0\":\""), QStringLiteral("\"attachments/0\":\"*"));
    EXPECT_EQ(put(badBase64), "format:portable_backup_base64_invalid");
    QString otherWork = row;
    // The altered manifest is still valid in itself and no digest covers it. The mismatch shows
    // when its work id is compared with the one the row was read for.
    otherWork.replace(QStringLiteral("\\\"workId\\\":\\\"w-harbour\\\""), QStringLiteral("\\\"workId\\\":\\\"w-else\\\""));
    EXPECT_EQ(put(otherWork), "format:portable_backup_safety_work_mismatch");
    EXPECT_EQ(put(QStringLiteral("{\"manifest\":5,\"objects\":{}}")), "type");
    EXPECT_EQ(put(QStringLiteral("[]")), "type");
    QString missingObject = row;
    // The renamed entry leaves one listed object missing and one stored object unlisted. The
    // integrity error is the one reported, so listed objects are checked before unlisted ones are
    // looked for.
    missingObject.replace(QStringLiteral("\"attachments/0\":\""), QStringLiteral("\"attachments/9\":\""));
    EXPECT_EQ(put(missingObject), "format:portable_backup_object_integrity_invalid");
}

} // namespace
