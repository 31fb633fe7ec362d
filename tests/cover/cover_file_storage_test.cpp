/*
 * Checks how cover files are written, read and deleted below a workspace folder. Each test gets a
 * temporary root and a CoverFileStorage that learns its folder through a callback; blockingWait
 * runs the storage's tasks to their end, so the steps of a test happen strictly in order. A saved
 * bundle is a design text, an image and a thumbnail, kept in covers/<work id> under names that
 * begin with the cover id. The tests look at the returned references and also at the directory
 * itself, so that leftovers are noticed.
 */
#include "app/platform/app_tasks.h"
#include "features/cover/data/cover_file_storage.h"
#include "shared/domain/app_exception.h"

#include "test_support.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace inkvale;

namespace {

class CoverFileStorageTest : public ::testing::Test {
protected:
    test::TempDataRoot root;
    // Only a path so far; the storage itself has to create the folder. root must be declared
    // before it, and it before storage, since members are set up in that order.
    QString folder = root.file(QStringLiteral("plumet_workspace"));
    CoverFileStorage storage{[this] { return folder; }};

    // Hidden files are listed as well, so a temporary or backup file left beside the covers makes
    // a comparison fail. Sorting by name gives the lists a fixed order.
    QStringList coverFiles(const QString &workId) const {
        return QDir(folder + QStringLiteral("/covers/") + workId).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }
};

TEST_F(CoverFileStorageTest, ReadingAnUnsavedCoverGivesNothingAndMakesTheRoot) {
    // A missing file is an ordinary answer, an empty optional, and not an exception.
    EXPECT_FALSE(blockingWait(storage.readDesignJson(QStringLiteral("w1"), QStringLiteral("c1"))).has_value());
    EXPECT_FALSE(blockingWait(storage.readBinaryAsset(QStringLiteral("w1"), QStringLiteral("c1"),
                                                      CoverAssetKind::thumbnailPng))
                     .has_value());
    EXPECT_TRUE(QFileInfo(folder).isDir());
    // A reference can be asked for before the file exists. The relative path starts at "covers",
    // and the absolute one is the same path below the workspace folder.
    const CoverAssetRef ref =
        blockingWait(storage.resolveRef(QStringLiteral("w1"), QStringLiteral("c1"), CoverAssetKind::thumbnailPng));
    EXPECT_EQ(ref.relativePath, QStringLiteral("covers/w1/c1_thumb.png"));
    EXPECT_EQ(ref.absolutePath, folder + QStringLiteral("/covers/w1/c1_thumb.png"));
}

TEST_F(CoverFileStorageTest, SavingTwiceReplacesTheFilesAndLeavesNoSiblings) {
    const QString w = QStringLiteral("w1");
    const QString c = QStringLiteral("c1");
    blockingWait(storage.saveCoverBundle(w, c, QStringLiteral("{\"v\":1}"), QByteArrayLiteral("i1"), QByteArrayLiteral("t1")));
    // A backup left by an interrupted save goes before the file is moved aside.
    test::writeFile(folder + QStringLiteral("/covers/w1/c1.png.bak"), QByteArrayLiteral("stale"));
    // The second save meets existing files and also a stale c1.png.bak, and must get past both.
    // The non-ASCII character in the design checks that the text survives the way to disk and
    // back.
    const CoverStorageBundle bundle = blockingWait(
        storage.saveCoverBundle(w, c, QStringLiteral("{\"v\":\"二\"}"), QByteArrayLiteral("i2"), QByteArrayLiteral("t2")));
    EXPECT_EQ(bundle.designJson.relativePath, QStringLiteral("covers/w1/c1.json"));
    EXPECT_EQ(bundle.imagePng.relativePath, QStringLiteral("covers/w1/c1.png"));
    // The exact list proves two things at once: no file is missing, and neither the stale backup
    // nor a new one remains.
    EXPECT_EQ(coverFiles(w), QStringList({QStringLiteral("c1.json"), QStringLiteral("c1.png"), QStringLiteral("c1_thumb.png")}));
    EXPECT_EQ(blockingWait(storage.readDesignJson(w, c)), QStringLiteral("{\"v\":\"二\"}"));
    EXPECT_EQ(blockingWait(storage.readBinaryAsset(w, c, CoverAssetKind::imagePng)), QByteArrayLiteral("i2"));

    // A background is saved by itself, next to the bundle, with the suffix _bg.
    const CoverAssetRef background =
        blockingWait(storage.saveBinaryAsset(w, c, QByteArrayLiteral("bg"), CoverAssetKind::backgroundImage));
    EXPECT_EQ(background.relativePath, QStringLiteral("covers/w1/c1_bg.png"));
    EXPECT_EQ(test::readFile(background.absolutePath), QByteArrayLiteral("bg"));
}

TEST_F(CoverFileStorageTest, DeletingRemovesWhatExistsAndKeepsTheFolder) {
    const QString w = QStringLiteral("w1");
    blockingWait(storage.saveCoverBundle(w, QStringLiteral("a"), QStringLiteral("{}"), QByteArrayLiteral("i"), QByteArrayLiteral("t")));
    blockingWait(storage.saveCoverBundle(w, QStringLiteral("b"), QStringLiteral("{}"), QByteArrayLiteral("i"), QByteArrayLiteral("t")));
    blockingWait(storage.deleteCover(w, QStringLiteral("a")));
    // The other cover of the same work keeps its three files.
    EXPECT_EQ(coverFiles(w), QStringList({QStringLiteral("b.json"), QStringLiteral("b.png"), QStringLiteral("b_thumb.png")}));
    // The files of "a" are already gone; deleting it again must pass quietly.
    blockingWait(storage.deleteCover(w, QStringLiteral("a")));
    blockingWait(storage.deleteCover(w, QStringLiteral("b")));
    EXPECT_TRUE(coverFiles(w).isEmpty());
    EXPECT_TRUE(QFileInfo(folder + QStringLiteral("/covers/w1")).isDir());
}

// Ids from backups and imports become path segments: anything that is not one is refused
// before a path is built.
TEST_F(CoverFileStorageTest, IdsThatAreNotOneSegmentAreRefused) {
    // The ids cover a parent folder, a path that climbs out, a backslash, an empty id and a line
    // break. Bad values appear on the work side and on the cover side, so both ids have to be
    // checked.
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral(".."), QStringLiteral("c")},
        {QStringLiteral("w"), QStringLiteral("../../x")},
        {QStringLiteral("w"), QStringLiteral("a\\b")},
        {QString(), QStringLiteral("c")},
        {QStringLiteral("w"), QStringLiteral("c\nd")},
    };
    for (const auto &[workId, coverId] : cases) {
        // The refusal has to come out of blockingWait as an AppException; another exception type
        // would fail the test as well.
        EXPECT_THROW(blockingWait(storage.saveCoverBundle(workId, coverId, QStringLiteral("{}"), QByteArrayLiteral("i"),
                                                          QByteArrayLiteral("t"))),
                     AppException)
            << workId.toStdString() << " " << coverId.toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(root.file(QStringLiteral("x.json"))));
}

} // namespace
