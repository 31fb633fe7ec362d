/*
 * Stores, reads, merges and deletes work covers through the workspace repository, and checks that
 * database and disk agree after each step. A cover lives in three places that must move together:
 * its row in story_work_covers, the cover_uri of the work, and its files under covers/ and the
 * work id. The tests run against a WorkspaceFixture whose clock is set by hand, so times and timed
 * ids can be predicted, and whose writes can be made to fail per table and statement. Order
 * matters throughout: replaced or deleted files may go after the row change has committed, and new
 * files must go when it has not.
 */
#include "app/platform/app_tasks.h"
#include "data/database/story_works_table.h"
#include "shared/domain/app_exception.h"

#include "story_workspace_test_support.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace inkvale;
using namespace inkvale::test;

namespace {

// The bytes are built from the cover id, so "c1" gives "image-c1" and "thumb-c1" and a later read
// tells which save it came from. The design names no picture, so a cover saved with it keeps no
// background alive.
WorkCoverSave coversTestSave(const QString &workId, const QString &coverId, Json metadata = Json::object()) {
    WorkCoverSave save;
    save.workId = workId;
    save.coverId = coverId;
    save.designJson = QStringLiteral(R"({"layers":[]})");
    save.imagePng = QByteArrayLiteral("image-") + coverId.toUtf8();
    save.thumbnailPng = QByteArrayLiteral("thumb-") + coverId.toUtf8();
    save.metadata = std::move(metadata);
    return save;
}

TEST(StoryWorkspaceCoversTest, SavingIndexesTheFilesAndPointsTheWorkAtTheThumbnail) {
    WorkspaceFixture f;
    const PlumetWork work = f.createWork(QStringLiteral("W"));
    Json metadata = Json::object();
    metadata["source"] = "designer";
    metadata["prompt"] = "sea";
    const StoryWorkCover first = blockingWait(f.ws().saveWorkCover(coversTestSave(work.id, QStringLiteral("c1"), metadata)));
    EXPECT_EQ(first.coverId, QStringLiteral("c1"));
    EXPECT_EQ(first.thumbnailPath, QStringLiteral("covers/") + work.id + QStringLiteral("/c1_thumb.png"));
    EXPECT_EQ(first.storageType, QStringLiteral("file"));
    EXPECT_EQ(first.createdAt, f.nowMs());
    EXPECT_EQ(first.updatedAt, f.nowMs());
    EXPECT_EQ(first.metadata(), metadata);
    const StoryWork row = f.work(work.id);
    // The index keeps the thumbnail path relative to the workspace root, while the work row holds
    // the full path, so the root has to be put in front before the two can be compared.
    EXPECT_EQ(row.coverUri, f.workspaceRoot() + QStringLiteral("/") + *first.thumbnailPath);
    EXPECT_EQ(row.updatedAt, f.nowMs());
    EXPECT_EQ(blockingWait(f.ws().readWorkCoverThumbnailBytes(work.id)), QByteArrayLiteral("thumb-c1"));
    EXPECT_EQ(blockingWait(f.ws().readWorkCoverDesignJson(work.id)), QStringLiteral(R"({"layers":[]})"));

    // The same id again: new files under a timed id of the work's own, the replaced ones
    // removed, metadata merged.
    f.setNowMs(f.nowMs() + 7);
    // The two objects overlap in one key. After the merge "source" survives from the first save,
    // "prompt" is overwritten by the second, and "size" is added.
    Json more = Json::object();
    more["prompt"] = "mountain";
    more["size"] = 2;
    const StoryWorkCover second = blockingWait(f.ws().saveWorkCover(coversTestSave(work.id, QStringLiteral("c1"), more)));
    EXPECT_EQ(second.coverId, work.id + QStringLiteral("_") + QString::number(f.clock->nowMicros()));
    // Replacing a cover keeps the creation time of the first one; just the update time follows the
    // clock, here 7 ms later.
    EXPECT_EQ(second.createdAt, first.createdAt);
    EXPECT_EQ(second.updatedAt, f.nowMs());
    const Json merged = blockingWait(f.ws().readWorkCoverMetadata(work.id));
    EXPECT_EQ(merged["source"], "designer");
    EXPECT_EQ(merged["prompt"], "mountain");
    EXPECT_EQ(merged["size"], 2);
    EXPECT_FALSE(QFileInfo::exists(f.workspaceRoot() + QStringLiteral("/") + *first.imagePath));
    EXPECT_FALSE(QFileInfo::exists(f.workspaceRoot() + QStringLiteral("/") + *first.thumbnailPath));
    // The bytes still say c1 although the cover now has a timed id, because the helper built them
    // from the id that was asked for and not from the one that was stored.
    EXPECT_EQ(blockingWait(f.ws().readWorkCoverImageBytes(work.id)), QByteArrayLiteral("image-c1"));
    // Saved again at the same moment, the id still differs from the current one.
    const StoryWorkCover third = blockingWait(f.ws().saveWorkCover(coversTestSave(work.id, second.coverId)));
    // The clock has not moved since the second save, so the work id plus the current microseconds
    // would give the same id again. The check therefore pins the prefix and the difference, not
    // the exact suffix.
    EXPECT_NE(third.coverId, second.coverId);
    EXPECT_TRUE(third.coverId.startsWith(work.id + QStringLiteral("_")));
    // Design, image and thumbnail of the third save make three; a larger number would mean that
    // files of an earlier save were left behind.
    EXPECT_EQ(QDir(f.workspaceRoot() + QStringLiteral("/covers/") + work.id).entryList(QDir::Files).size(), 3);

    Json extra = Json::object();
    extra["status"] = "submitted";
    blockingWait(f.ws().mergeWorkCoverMetadata(work.id, extra));
    // Source, prompt, size and status make four. The third save carried an empty object, which
    // removed nothing from what was merged before.
    EXPECT_EQ(blockingWait(f.ws().readWorkCoverMetadata(work.id)).size(), 4);
    // An array is valid JSON but not an object. The reader has to answer with an empty object, so
    // that callers can look up keys without checking the type first.
    f.exec(QStringLiteral("UPDATE story_work_covers SET metadata_json = '[]'"));
    EXPECT_EQ(blockingWait(f.ws().readWorkCoverMetadata(work.id)), Json::object());
    // Merging into a work that has no cover is silently ignored: it neither throws nor adds a row,
    // as the count below shows.
    blockingWait(f.ws().mergeWorkCoverMetadata(QStringLiteral("missing"), extra));
    EXPECT_EQ(f.rows(QStringLiteral("story_work_covers")), 1);
}

// A cover that replaces another removes the replaced files once it is stored, except a
// background image that the new design still paints (a retitled design keeps its picture).
TEST(StoryWorkspaceCoversTest, AReplacedCoverLeavesOnlyWhatTheNewDesignUses) {
    for (const bool painted : {true, false}) {
        SCOPED_TRACE(painted ? "the new design paints the background" : "the new design has no background");
        WorkspaceFixture f;
        const PlumetWork work = f.createWork(QStringLiteral("W"));
        blockingWait(f.ws().saveWorkCover(coversTestSave(work.id, QStringLiteral("c1"))));
        // The background is filed under c1, the cover about to be replaced, so it is up for
        // removal together with the files of c1 unless the new design refers to it.
        const CoverAssetRef background =
            blockingWait(f.covers->saveBinaryAsset(work.id, QStringLiteral("c1"), "bg", CoverAssetKind::backgroundImage));
        WorkCoverSave next = coversTestSave(work.id, QStringLiteral("c1"));
        // The design refers to the picture by its absolute path, and this mention is all that
        // separates the two runs.
        if (painted) next.designJson = QStringLiteral(R"({"background":"%1"})").arg(background.absolutePath);
        const StoryWorkCover saved = blockingWait(f.ws().saveWorkCover(next));
        // The id c1 is taken by the current cover, so the second save is stored under another id.
        // The expected names come from the returned cover for that reason.
        QStringList expected{saved.coverId + QStringLiteral(".json"), saved.coverId + QStringLiteral(".png"),
                             saved.coverId + QStringLiteral("_thumb.png")};
        if (painted) expected << QStringLiteral("c1_bg.png");
        expected.sort();
        QStringList files = QDir(f.workspaceRoot() + QStringLiteral("/covers/") + work.id).entryList(QDir::Files);
        files.sort();
        EXPECT_EQ(files, expected);
    }
}

TEST(StoryWorkspaceCoversTest, DeletingClearsTheRowThenRemovesTheFiles) {
    WorkspaceFixture f;
    const PlumetWork work = f.createWork(QStringLiteral("W"));
    const StoryWorkCover cover = blockingWait(f.ws().saveWorkCover(coversTestSave(work.id, QStringLiteral("c"))));
    const QString image = f.workspaceRoot() + QStringLiteral("/") + *cover.imagePath;

    // A commit that fails keeps the row and its files.
    f.failWrites(QStringLiteral("story_work_covers"), QStringLiteral("DELETE"));
    // The files must outlive a failed delete. Removing them before the commit would leave a row
    // pointing at nothing.
    EXPECT_THROW(blockingWait(f.ws().deleteWorkCover(work.id)), AppException);
    EXPECT_TRUE(QFileInfo::exists(image));
    EXPECT_TRUE(f.work(work.id).coverUri.has_value());
    f.allowWrites(QStringLiteral("story_work_covers"), QStringLiteral("DELETE"));

    f.setNowMs(f.nowMs() + 5);
    blockingWait(f.ws().deleteWorkCover(work.id));
    EXPECT_FALSE(QFileInfo::exists(image));
    EXPECT_FALSE(blockingWait(f.ws().getWorkCoverIndex(work.id)).has_value());
    EXPECT_FALSE(f.work(work.id).coverUri.has_value());
    EXPECT_EQ(f.work(work.id).updatedAt, f.nowMs());

    // Without a cover nothing changes, not even the time.
    f.setNowMs(f.nowMs() + 5);
    blockingWait(f.ws().deleteWorkCover(work.id));
    // The clock is now 5 ms past the successful delete, so an unchanged row still carries the time
    // of that delete.
    EXPECT_EQ(f.work(work.id).updatedAt, f.nowMs() - 5);
}

// A save whose transaction fails takes its new files away again; the work keeps its cover.
TEST(StoryWorkspaceCoversTest, AFailedSaveRemovesItsNewFiles) {
    WorkspaceFixture f;
    const PlumetWork work = f.createWork(QStringLiteral("W"));
    const StoryWorkCover kept = blockingWait(f.ws().saveWorkCover(coversTestSave(work.id, QStringLiteral("old"))));
    // The work already has a cover row, so storing the next cover updates it, and that is the
    // statement made to fail.
    f.failWrites(QStringLiteral("story_work_covers"), QStringLiteral("UPDATE"));
    EXPECT_THROW(blockingWait(f.ws().saveWorkCover(coversTestSave(work.id, QStringLiteral("new")))), AppException);
    EXPECT_FALSE(QFileInfo::exists(f.workspaceRoot() + QStringLiteral("/covers/") + work.id + QStringLiteral("/new.png")));
    EXPECT_TRUE(QFileInfo::exists(f.workspaceRoot() + QStringLiteral("/") + *kept.imagePath));
    EXPECT_EQ(blockingWait(f.ws().getWorkCoverIndex(work.id))->coverId, QStringLiteral("old"));
    EXPECT_EQ(f.work(work.id).coverUri, f.workspaceRoot() + QStringLiteral("/") + *kept.thumbnailPath);
    // A work that does not exist gets no cover row.
    EXPECT_ANY_THROW(blockingWait(f.ws().saveWorkCover(coversTestSave(QStringLiteral("missing"), QStringLiteral("c")))));
    // The one row left belongs to the first work, so the save for the missing work added none.
    EXPECT_EQ(f.rows(QStringLiteral("story_work_covers")), 1);
}

// A cover made for the author lands only on a work without one: a cover stored between its
// check and its save stays, and the made one leaves no files.
TEST(StoryWorkspaceCoversTest, ACoverMadeOnlyIfAbsentNeverReplacesOneStoredMeanwhile) {
    WorkspaceFixture f;
    const PlumetWork work = f.createWork(QStringLiteral("W"));
    WorkCoverSave automatic = coversTestSave(work.id, QStringLiteral("auto"));
    automatic.onlyIfAbsent = true;
    const StoryWorkCover uploaded = blockingWait(f.ws().saveWorkCover(coversTestSave(work.id, QStringLiteral("upload"))));
    // Losing to a stored cover is not an error. The call returns the cover that stays, so a caller
    // has to read coverId to learn whether its own was stored.
    const StoryWorkCover kept = blockingWait(f.ws().saveWorkCover(automatic));
    EXPECT_EQ(kept.coverId, QStringLiteral("upload"));
    EXPECT_EQ(blockingWait(f.ws().readWorkCoverImageBytes(work.id)), QByteArrayLiteral("image-upload"));
    EXPECT_EQ(f.work(work.id).coverUri, f.workspaceRoot() + QStringLiteral("/") + *uploaded.thumbnailPath);
    // These are the three files of the upload; those of the automatic cover would bring the number
    // to six.
    EXPECT_EQ(QDir(f.workspaceRoot() + QStringLiteral("/covers/") + work.id).entryList(QDir::Files).size(), 3);

    // On a work without a cover it is stored as any other.
    const PlumetWork bare = f.createWork(QStringLiteral("B"));
    automatic.workId = bare.id;
    EXPECT_EQ(blockingWait(f.ws().saveWorkCover(automatic)).coverId, QStringLiteral("auto"));
}

TEST(StoryWorkspaceCoversTest, WithoutACoverStorageSavesFailAndReadsGiveNothing) {
    WorkspaceFixture f(false);
    const PlumetWork work = f.createWork(QStringLiteral("W"));
    // A plain try block is used because the message is checked as well as the type. ADD_FAILURE
    // covers the case where nothing is thrown.
    try {
        blockingWait(f.ws().saveWorkCover(coversTestSave(work.id, QStringLiteral("c"))));
        ADD_FAILURE() << "saved without a storage";
    } catch (const StateError &error) {
        EXPECT_EQ(error.message(), QStringLiteral("storyRefusal.coverStorageUnavailable"));
    }
    // Saving is refused here, so the row and the uri are written straight into the tables. The
    // reads then have an index entry to follow but no storage to fetch from, and must give no
    // value instead of throwing.
    putRow(f.db(), QStringLiteral("story_work_covers"), {{"work_id", SqlValue(work.id)}, {"cover_id", SqlValue(QStringLiteral("c"))}});
    f.exec(QStringLiteral("UPDATE story_works SET cover_uri = '/x/c_thumb.png' WHERE id = ?"), {SqlValue(work.id)});
    EXPECT_FALSE(blockingWait(f.ws().readWorkCoverDesignJson(work.id)).has_value());
    EXPECT_FALSE(blockingWait(f.ws().readWorkCoverImageBytes(work.id)).has_value());
    EXPECT_FALSE(blockingWait(f.ws().readWorkCoverThumbnailBytes(work.id)).has_value());
    // Deleting does not depend on the storage: the row and the uri are cleared even when there are
    // no files to remove.
    blockingWait(f.ws().deleteWorkCover(work.id));
    EXPECT_FALSE(blockingWait(f.ws().getWorkCoverIndex(work.id)).has_value());
    EXPECT_FALSE(f.work(work.id).coverUri.has_value());
}

} // namespace
