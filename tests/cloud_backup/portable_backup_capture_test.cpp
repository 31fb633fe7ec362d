/*
 * Captures a seeded work into a portable archive and checks its content and order, the refusals
 * when rows and files disagree, and what happens when something changes during the capture. Tests
 * seed a BackupDevice, alter it through its stores, by SQL or directly on disk, then call
 * createBackup. The store's afterRead hook runs code in the middle of a capture. Failures are
 * compared as short outcome strings, and storyDump shows whether a capture touched the story data.
 */
#include "features/cloud_backup/data/portable_work_backup_repository.h"
#include "features/cloud_backup/domain/portable_backup_json.h"
#include "features/story/domain/story_content_hash.h"

#include "backup_device.h"
#include "portable_backup_test_support.h"

#include <QFile>

#include <qcoro/qcorotimer.h>

#include <gtest/gtest.h>

using namespace inkvale;
using test::BackupDevice;

namespace {

// The second chapter is raw text and stored as .txt, the other two as .md; the cases below choose
// a chapter with that in mind.
const QString harbourWork = QStringLiteral("w-harbour");
const QString harbourCh1 = QStringLiteral("w-harbour-ch-1");
const QString harbourCh2 = QStringLiteral("w-harbour-ch-2");
const QString harbourCh3 = QStringLiteral("w-harbour-ch-3");

// Drops the archive and keeps the outcome: "ok", or a prefix with the error text, such as "state:"
// for the capture's own refusals.
std::string captureOutcome(BackupDevice &device) {
    return test::outcomeOf([&] { blockingWait(device.backups->createBackup(harbourWork)); });
}

// The object list and the payload with the device's folder replaced, as the golden text holds them.
QByteArray describedCapture(const BackupDevice &device, const PortableWorkBackupArchive &archive) {
    QByteArray text;
    for (const PortableBackupObject &object : archive.manifest().objects()) {
        text += (object.logicalPath + QLatin1Char(' ') + object.mimeType + QLatin1Char('\n')).toUtf8();
    }
    // Bodies name images by absolute path, so their hashes change with the folder: each must
    // be its body's hash.
    Json payload = archive.manifest().workPayload();
    for (Json &chapter : payload["chapters"]) {
        // Rebuilds the logical path from id and format: w-harbour-ch-2 with rawtext gives
        // chapters/w-harbour-ch-2.txt.
        const QString path = QStringLiteral("chapters/") + QString::fromStdString(chapter["id"].get<std::string>()) +
                             (chapter["contentFormat"] == "rawtext" ? QStringLiteral(".txt") : QStringLiteral(".md"));
        // A hash that does not match its body stays in the text and so shows up as a difference
        // from the golden file.
        if (chapter["contentHash"] == storyContentHash(QString::fromUtf8(archive.read(path))).toStdString()) {
            chapter["contentHash"] = "<hash of the body>";
        }
    }
    text += encodePortableBackupJson(payload);
    // Done after the payload is appended, so that paths inside it are replaced as well.
    text.replace(device.workspaceRoot().toUtf8(), "<root>");
    return text + '\n';
}

TEST(PortableBackupCaptureTest, TheWorkBecomesAVerifiedArchiveInCaptureOrderWithItsPayload) {
    BackupDevice device;
    device.seedFixtureWork(harbourWork);
    const PortableWorkBackupArchive archive = blockingWait(device.backups->createBackup(harbourWork));
    archive.verify();
    // Images come before the chapter that names them and are numbered across the work: 0 and 1
    // before the first chapter, none for the raw-text one, 2 before the third. The cover parts
    // follow the chapters.
    EXPECT_EQ(archive.paths(), (QStringList{QStringLiteral("attachments/0"), QStringLiteral("attachments/1"),
                                            QStringLiteral("chapters/w-harbour-ch-1.md"),
                                            QStringLiteral("chapters/w-harbour-ch-2.txt"),
                                            QStringLiteral("attachments/2"), QStringLiteral("chapters/w-harbour-ch-3.md"),
                                            QStringLiteral("cover/design.json"), QStringLiteral("cover/image.png"),
                                            QStringLiteral("cover/thumbnail.png"), QStringLiteral("cover/background.png")}));
    EXPECT_EQ(describedCapture(device, archive),
              test::readFile(QStringLiteral(INKVALE_CLOUD_BACKUP_GOLDEN_DIR "/capture_payload.txt")));
    // attachments/0 and attachments/2 hold equal bytes: the same picture in different chapters is
    // stored again, not shared.
    EXPECT_EQ(archive.read(QStringLiteral("attachments/0")), test::fixtureImageBytes(1));
    EXPECT_EQ(archive.read(QStringLiteral("attachments/2")), test::fixtureImageBytes(1));
    EXPECT_EQ(archive.read(QStringLiteral("cover/background.png")), test::fixtureImageBytes(3));
    EXPECT_EQ(QString::fromUtf8(archive.read(QStringLiteral("chapters/w-harbour-ch-2.txt"))),
              QStringLiteral("Plain text, no images."));

    // Capture writes nothing, and an unchanged work captures to the same bytes.
    const QString rows = device.storyDump();
    const PortableWorkBackupArchive again = blockingWait(device.backups->createBackup(harbourWork));
    EXPECT_EQ(again.manifest().encode(), archive.manifest().encode());
    EXPECT_EQ(device.storyDump(), rows);
}

TEST(PortableBackupCaptureTest, AWorkWithoutCoverCarriesNoCoverAndABareCoverNoBackground) {
    BackupDevice device;
    device.seedFixtureWork(harbourWork);
    // The cover itself stays, so the payload keeps its cover entry, sets hasBackground to false
    // and leaves the source path key out.
    blockingWait(device.covers->deleteCoverAssets(harbourWork, QStringLiteral("cover-1"), {CoverAssetKind::backgroundImage}));
    Json payload = blockingWait(device.backups->createBackup(harbourWork)).manifest().workPayload();
    EXPECT_EQ(payload["cover"]["hasBackground"], false);
    EXPECT_FALSE(payload["cover"].contains("backgroundSourcePath"));

    // The statement removes rows, not image files, so a cover left on disk without its row must
    // not be captured.
    device.exec(QStringLiteral("DELETE FROM story_work_covers"));
    const PortableWorkBackupArchive bare = blockingWait(device.backups->createBackup(harbourWork));
    EXPECT_FALSE(bare.manifest().workPayload().contains("cover"));
    for (const QString &path : bare.paths()) EXPECT_FALSE(path.startsWith(QStringLiteral("cover/"))) << path.toStdString();
}

TEST(PortableBackupCaptureTest, AnInconsistentOrIncompleteWorkIsRefusedWithItsReason) {
    // One alteration per case, made to a healthy work. Writing or removing a file directly leaves
    // the row's hash as it was, so the two disagree. A null hash is refused, whereas the hash of
    // an empty body is a valid one and captures fine.
    const struct {
        const char *name;
        std::function<void(BackupDevice &)> change;
        const char *expected;
    } cases[] = {
        {"body file missing",
         [](BackupDevice &d) { QFile::remove(d.workFolder(harbourWork) + QStringLiteral("/chapters/w-harbour-ch-2.txt")); },
         "state:portable_backup_chapter_source_changed"},
        {"body differs from its row",
         [](BackupDevice &d) { test::writeFile(d.workFolder(harbourWork) + QStringLiteral("/chapters/w-harbour-ch-2.txt"), "x"); },
         "state:portable_backup_chapter_source_changed"},
        {"row without hash",
         [](BackupDevice &d) { d.exec(QStringLiteral("UPDATE story_chapters SET content_hash = NULL WHERE id = ?"), {SqlValue(harbourCh2)}); },
         "state:portable_backup_chapter_source_changed"},
        {"empty body hashed 811c9dc5", [](BackupDevice &d) { d.writeChapter(harbourCh2, QString()); }, "ok"},
        {"chapter_assets only in a link",
         [](BackupDevice &d) { d.writeChapter(harbourCh3, QStringLiteral("[see](/x/chapter_assets/a.png)")); },
         "state:portable_backup_chapter_assets_unsupported"},
        {"chapter_assets in a raw-text body",
         [](BackupDevice &d) { d.writeChapter(harbourCh2, QStringLiteral("![a](/x/chapter_assets/a.png)")); },
         "state:portable_backup_chapter_assets_unsupported"},
        {"an image with a title",
         [](BackupDevice &d) {
             // The file exists; the quoted title after its path is enough for the image to be
             // refused as missing.
             d.writeChapter(harbourCh3, QStringLiteral("![a](%1 \"Gull\")").arg(d.assetPath(harbourWork, QStringLiteral("ch-1/gull.png"))));
         },
         "state:portable_backup_chapter_asset_missing"},
        {"an image file missing",
         [](BackupDevice &d) { QFile::remove(d.assetPath(harbourWork, QStringLiteral("ch-1/gull.png"))); },
         "state:portable_backup_chapter_asset_missing"},
        {"an image outside the harbourWork's asset folder",
         [](BackupDevice &d) {
             // The file exists and its path contains chapter_assets, so the refusal comes from its
             // place outside the work's own folder.
             test::writeFile(d.workspaceRoot() + QStringLiteral("/elsewhere/chapter_assets/x.png"), "x");
             d.writeChapter(harbourCh3, QStringLiteral("![a](%1/elsewhere/chapter_assets/x.png)").arg(d.workspaceRoot()));
         },
         "state:portable_backup_chapter_asset_missing"},
        {"no cover storage",
         [](BackupDevice &d) { d.backups = std::make_shared<PortableWorkBackupRepository>(d.story); },
         "state:portable_backup_cover_storage_unavailable"},
        {"a cover file missing",
         [](BackupDevice &d) {
             // The cover row stays while its thumbnail goes. A thumbnail is required, unlike the
             // background, which the previous test removes without a refusal.
             blockingWait(d.covers->deleteCoverAssets(harbourWork, QStringLiteral("cover-1"), {CoverAssetKind::thumbnailPng}));
         },
         "state:portable_backup_cover_asset_missing"},
        {"the harbourWork row changed mid-capture",
         [](BackupDevice &d) {
             d.store->afterRead = [&d](QString) -> QCoro::Task<> {
                 d.execBehindTheBack(QStringLiteral("UPDATE story_works SET revision = revision + 1"));
                 // Clearing the hook makes the revision change once. It may also destroy the
                 // closure that holds d, so nothing after this may use d.
                 d.store->afterRead = {};
                 co_return;
             };
         },
         "state:portable_backup_work_changed"},
        {"a chapter id that makes no logical path",
         [](BackupDevice &d) {
             // The id '..' is refused as a path segment, and that error is not a state error,
             // hence the "other:" prefix.
             d.exec(QStringLiteral("INSERT INTO story_chapters (id, work_id, title, sort_order, content_hash, created_at, "
                                   "updated_at) VALUES ('..', ?, 'Dots', 9, '811c9dc5', 1, 1)"),
                    {SqlValue(harbourWork)});
         },
         "other:path_segment_invalid"},
    };
    for (const auto &c : cases) {
        BackupDevice device;
        device.seedFixtureWork(harbourWork);
        c.change(device);
        // Dumped after the alteration and before the capture, so a difference would come from the
        // refused capture.
        const QString rows = device.storyDump();
        EXPECT_EQ(captureOutcome(device), c.expected) << c.name;
        EXPECT_EQ(device.storyDump(), rows) << c.name;
    }
}

TEST(PortableBackupCaptureTest, ABodyRewrittenBehindItsRowMidCaptureIsCaughtAndASaveWaitsForTheCapture) {
    {
        BackupDevice device;
        device.seedFixtureWork(harbourWork);
        // Once the first chapter is read, the second, next in capture order, is rewritten on disk
        // while its row keeps the old hash, and that mismatch is what the capture reports.
        device.store->afterRead = [&](QString documentId) -> QCoro::Task<> {
            if (documentId == harbourCh1) {
                test::writeFile(device.workFolder(harbourWork) + QStringLiteral("/chapters/w-harbour-ch-2.txt"), "rewritten");
            }
            co_return;
        };
        EXPECT_EQ(captureOutcome(device), "state:portable_backup_chapter_source_changed");
    }
    BackupDevice device;
    device.seedFixtureWork(harbourWork);
    // Null until the save starts, false while it runs, true once it is done.
    std::shared_ptr<bool> saved;
    device.store->afterRead = [&](QString documentId) -> QCoro::Task<> {
        // The null check starts the save once, even if the first chapter is read again.
        if (documentId == harbourCh1 && !saved) {
            saved = test::startDetached(device.story->saveChapterMarkdown(harbourCh3, QStringLiteral("A new ending.")));
            // Let the save run as far as it can while the capture holds its transaction.
            for (int i = 0; i < 20; ++i) co_await QCoro::sleepFor(std::chrono::milliseconds(5));
            // After about 100 ms (20 sleeps of 5 ms) the save must still be waiting; true here
            // would mean it finished in the middle of the capture.
            EXPECT_FALSE(*saved);
        }
        co_return;
    };
    const PortableWorkBackupArchive archive = blockingWait(device.backups->createBackup(harbourWork));
    // The archive holds the third chapter as it was before the save, although the save was
    // requested before the capture reached that chapter.
    EXPECT_TRUE(QString::fromUtf8(archive.read(QStringLiteral("chapters/w-harbour-ch-3.md"))).startsWith(QStringLiteral("![港]")));
    // The save was held back, not dropped. ASSERT ends the test if it never completes, as the
    // checks below need the saved chapter.
    ASSERT_TRUE(test::waitUntil([&] { return saved && *saved; }));
    EXPECT_EQ(device.chapterBody(harbourCh3), QStringLiteral("A new ending."));
    // The row's hash has to follow the new body, or the next capture would refuse the work.
    EXPECT_EQ(blockingWait(device.story->getChapterOrThrow(harbourCh3)).contentHash, storyContentHash(u"A new ending."));
}

} // namespace
