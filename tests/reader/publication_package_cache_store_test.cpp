/*
 * Tests the file store behind the publication cache on a real temporary folder: one file per key,
 * strict keys, clearing, a size cap and listing. The store's operations are asynchronous, and
 * blockingWait runs each to its end, so the steps of a test happen in order. Some tests also plant
 * files or links in the folder themselves, to show what the store counts, lists or leaves alone. A
 * missing entry reads as an empty result, while a malformed key is an exception.
 */
#include "features/online_store/data/publication_package_cache_store.h"

#include "app/platform/app_tasks.h"
#include "shared/domain/app_exception.h"

#include "test_support.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace inkvale::test {
namespace {

// Two runs of 64 characters joined by an underscore, 129 in all, the length of a valid key.
QString keyOf(char a, char b) { return QString(64, QLatin1Char(a)) + QLatin1Char('_') + QString(64, QLatin1Char(b)); }

class PublicationPackageCacheStoreTest : public ::testing::Test {
protected:
    QString folder() const { return IoPublicationPackageCacheStore::folderPath(); }

    TempDataRoot root;
    std::shared_ptr<PublicationPackageCacheStore> store = createPlatformPublicationPackageCacheStore();
};

TEST_F(PublicationPackageCacheStoreTest, KeepsOneFilePerKeyInTheCacheFolder) {
    const QString key = keyOf('a', '0');
    EXPECT_FALSE(blockingWait(store->read(key)));
    blockingWait(store->write(key, QByteArrayLiteral("first")));
    blockingWait(store->write(key, QByteArrayLiteral("second")));
    EXPECT_EQ(blockingWait(store->read(key)), QByteArrayLiteral("second"));
    EXPECT_EQ(folder(), root.file(QStringLiteral("cache/online_publications")));
    // No temporary or backup file stays beside it.
    EXPECT_EQ(QDir(folder()).entryList(QDir::Files | QDir::Hidden), QStringList{key + QStringLiteral(".json.gz")});
    // Every instance works on the same folder.
    EXPECT_EQ(blockingWait(createPlatformPublicationPackageCacheStore()->read(key)), QByteArrayLiteral("second"));

    // Tells whether there was a file to delete, so the second call gives false and not an error.
    EXPECT_TRUE(blockingWait(store->remove(key)));
    EXPECT_FALSE(blockingWait(store->remove(key)));
    EXPECT_FALSE(blockingWait(store->read(key)));
}

TEST_F(PublicationPackageCacheStoreTest, RefusesKeysThatAreNotTwoDigests) {
    // "../x" would leave the folder and land on cache/x, which is checked at the end. Others are
    // near misses, such as a capital A, 65 characters or a lone digest. The final newline matters
    // because a pattern ending in $ can match just before it.
    const QStringList keys = {QStringLiteral("../x"), keyOf('A', '0'), QString(65, QLatin1Char('a')) + QStringLiteral("_") + QString(64, QLatin1Char('b')),
                              QString(64, QLatin1Char('a')), QString(), keyOf('a', '0') + QStringLiteral("/x"),
                              keyOf('a', '0') + QStringLiteral("\n")};
    for (const QString &key : keys) {
        // 0 writes, 1 reads and 2 removes, each in its own try, so that one refusal does not hide
        // the next operation.
        for (int operation = 0; operation < 3; ++operation) {
            try {
                if (operation == 0) blockingWait(store->write(key, QByteArrayLiteral("x")));
                if (operation == 1) blockingWait(store->read(key));
                if (operation == 2) blockingWait(store->remove(key));
                ADD_FAILURE() << "accepted " << key.toStdString();
            } catch (const AppException &error) {
                EXPECT_EQ(error.code(), QStringLiteral("publication_cache_key_invalid"));
            }
        }
    }
    // Even the refused writes must not have created the folder, so the key has to be tested first.
    EXPECT_FALSE(QFileInfo::exists(folder()));
    EXPECT_FALSE(QFileInfo::exists(root.file(QStringLiteral("cache/x"))));
}

TEST_F(PublicationPackageCacheStoreTest, ClearCountsEveryFileAndNeverFollowsLinks) {
    EXPECT_EQ(blockingWait(store->clear()), 0);

    blockingWait(store->write(keyOf('a', '1'), QByteArrayLiteral("one")));
    blockingWait(store->write(keyOf('b', '2'), QByteArrayLiteral("two")));
    // Planted directly, since its name is not that of an entry. Clearing still counts it, giving 2
    // + 1 = 3.
    writeFile(folder() + QLatin1Char('/') + keyOf('c', '3') + QStringLiteral(".json.gz.tmp"), QByteArrayLiteral("left"));
    EXPECT_EQ(blockingWait(store->clear()), 3);
    EXPECT_FALSE(QFileInfo::exists(folder()));

    // Links inside the folder go; what they point at stays.
    const QString outsideFile = root.file(QStringLiteral("keep.txt"));
    const QString outsideFolder = root.file(QStringLiteral("keep"));
    writeFile(outsideFile, QByteArrayLiteral("mine"));
    writeFile(outsideFolder + QStringLiteral("/inner.txt"), QByteArrayLiteral("mine too"));
    // Clearing removed the folder itself, so this write has to create it again before links can be
    // put inside.
    blockingWait(store->write(keyOf('d', '4'), QByteArrayLiteral("four")));
    ASSERT_TRUE(QFile::link(outsideFile, folder() + QStringLiteral("/file-link")));
    ASSERT_TRUE(QFile::link(outsideFolder, folder() + QStringLiteral("/folder-link")));
    // Only the entry counts; the two links are deleted without adding to the number.
    EXPECT_EQ(blockingWait(store->clear()), 1);
    EXPECT_FALSE(QFileInfo::exists(folder()));
    EXPECT_EQ(readFile(outsideFile), QByteArrayLiteral("mine"));
    EXPECT_EQ(readFile(outsideFolder + QStringLiteral("/inner.txt")), QByteArrayLiteral("mine too"));
}

TEST_F(PublicationPackageCacheStoreTest, AFileOverTheCapReadsAsNone) {
    const QString key = keyOf('e', '5');
    blockingWait(store->write(key, QByteArrayLiteral("x")));
    QFile file(IoPublicationPackageCacheStore::filePath(key));
    // ReadWrite keeps the existing content, and resize then brings the file to an exact length
    // without going through the store.
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.resize(IoPublicationPackageCacheStore::maxFileBytes + 1));
    file.close();
    ConsoleCapture console;
    EXPECT_FALSE(blockingWait(store->read(key)));
    ASSERT_EQ(console.lines().size(), 1);
    EXPECT_TRUE(console.lines().first().startsWith(QStringLiteral("[Reader] publication cache file too large")));

    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.resize(IoPublicationPackageCacheStore::maxFileBytes));
    file.close();
    // The limit is inclusive: a file of maxFileBytes is read, one byte more is not.
    EXPECT_EQ(blockingWait(store->read(key))->size(), IoPublicationPackageCacheStore::maxFileBytes);
}

TEST_F(PublicationPackageCacheStoreTest, FilesListsTheEntriesWithTheirTimesAndNothingElse) {
    EXPECT_TRUE(blockingWait(store->files()).isEmpty());
    const QString first = keyOf('a', '1');
    const QString second = keyOf('b', '2');
    blockingWait(store->write(first, QByteArrayLiteral("one")));
    blockingWait(store->write(second, QByteArrayLiteral("two")));
    QFile file(IoPublicationPackageCacheStore::filePath(first));
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    // Qt changes file times only on an open file. The fixed time lets the listing be compared to
    // the millisecond.
    ASSERT_TRUE(file.setFileTime(QDateTime::fromMSecsSinceEpoch(1'600'000'000'000), QFileDevice::FileModificationTime));
    file.close();
    // Leftovers, foreign names and links are no entries.
    writeFile(IoPublicationPackageCacheStore::filePath(keyOf('c', '3')) + QStringLiteral(".tmp-1"), QByteArrayLiteral("left"));
    writeFile(folder() + QStringLiteral("/notes.json.gz"), QByteArrayLiteral("other"));
    const QString outside = root.file(QStringLiteral("keep.json.gz"));
    writeFile(outside, QByteArrayLiteral("mine"));
    // The link's own name is a valid entry name, so only its being a link can keep it out.
    ASSERT_TRUE(QFile::link(outside, IoPublicationPackageCacheStore::filePath(keyOf('d', '4'))));

    QList<PublicationPackageCacheFile> files = blockingWait(store->files());
    // Sorted here so that the test does not depend on the order of the listing.
    std::sort(files.begin(), files.end(), [](const auto &a, const auto &b) { return a.key < b.key; });
    ASSERT_EQ(files.size(), 2);
    EXPECT_EQ(files.at(0), (PublicationPackageCacheFile{first, 1'600'000'000'000}));
    EXPECT_EQ(files.at(1).key, second);
}

} // namespace
} // namespace inkvale::test
