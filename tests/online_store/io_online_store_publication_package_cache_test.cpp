/*
 * Runs the on-disk cache of publication packages against a temporary data folder, in-memory
 * preferences and a hand-moved clock. A promotion writes the package bytes to a file and an entry
 * to the preferences, then prunes old entries and stray files; load answers only for the package a
 * descriptor names, loadLast for whichever copy the entry names. File and entry are tied by the
 * storage key, built from the hashed account and item plus the package digest. The tests therefore
 * change either side behind the cache's back and check that it answers with nothing, not with
 * wrong content.
 */
#include "publication_package_fixture.h"

#include "app/diagnostics/app_diagnostics.h"
#include "app/platform/app_preferences.h"
#include "app/platform/app_tasks.h"
#include "features/online_store/data/io_online_store_publication_package_cache.h"
#include "features/online_store/data/publication_package_cache_store.h"
#include "manual_clock.h"
#include "test_support.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace inkvale;

namespace {

using Cache = IoOnlineStorePublicationPackageCache;

// The preferences key of one entry: the shared prefix, then the hash of account and item. Tests
// use it to read or damage an entry without going through the cache.
QString entryKey(const QString &account, const QString &storeItemId) {
    return onlineStorePublicationCacheMetaPrefix + Cache::_key(account, storeItemId);
}

QString fileOf(const QString &storageKey) { return IoPublicationPackageCacheStore::filePath(storageKey); }

// Qt sets a file time only on an open file, hence the open first. The assertions leave just this
// helper when they fail, so the calling test runs on with the failure recorded.
void setModified(const QString &path, qint64 ms) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(QDateTime::fromMSecsSinceEpoch(ms), QFileDevice::FileModificationTime));
}

// Outcome of a promotion nobody awaits. It is held by shared pointer because both the coroutine
// and the polling test use it, and either may finish first.
struct PromoteResult {
    bool done = false;
    std::exception_ptr error;
};

// Turns a promotion into something that can be started and polled. The package and the result are
// taken by value so that the coroutine frame owns them across suspensions; the cache is only
// referenced and has to outlive the run. Exceptions are stored and done is set last on both paths,
// so a failed promotion ends the wait too and its error is already in place by then.
QCoro::Task<> promoteInto(Cache &cache, test::ServedPackage served, std::shared_ptr<PromoteResult> result) {
    try {
        co_await cache.promote(QStringLiteral("u-1"), served.bytes, served.descriptor);
    } catch (...) {
        result->error = std::current_exception();
    }
    result->done = true;
}

class PublicationPackageCacheTest : public ::testing::Test {
protected:
    // Hidden files and folders are listed as well, so a leftover temporary file or an unexpected
    // folder makes the exact comparisons fail.
    QStringList files() const {
        return QDir(IoPublicationPackageCacheStore::folderPath()).entryList(QDir::Files | QDir::Hidden | QDir::Dirs | QDir::NoDotAndDotDot);
    }
    Json entry(const QString &account, const QString &storeItemId) const {
        return json::parse(preferences->getString(entryKey(account, storeItemId)).value_or(QString()));
    }
    // Takes the digest as well as the account and item, so two packages of one item have different
    // file names and can briefly stand side by side.
    QString storageKeyOf(const QString &account, const test::ServedPackage &served) const {
        return Cache::storageKey(Cache::_key(account, served.descriptor.storeItemId), served.descriptor.sha256);
    }
    QStringList cacheEntries() const { return preferences->keys().filter(onlineStorePublicationCacheMetaPrefix); }

    // Members are built in this order and destroyed in reverse: the temporary root exists before
    // the store and cache and goes after them, and the cache comes last because its constructor
    // takes the three objects above it.
    test::TempDataRoot root;
    std::shared_ptr<MemoryAppPreferences> preferences = std::make_shared<MemoryAppPreferences>();
    std::shared_ptr<test::ManualClock> clock = std::make_shared<test::ManualClock>();
    std::shared_ptr<PublicationPackageCacheStore> store = createPlatformPublicationPackageCacheStore();
    Cache cache{store, preferences, clock};
};

} // namespace

TEST_F(PublicationPackageCacheTest, ACopyIsFoundOnlyUnderTheAccountThatCachedIt) {
    const test::ServedPackage served = test::servedPackage(QStringLiteral("item-1"));
    EXPECT_EQ(blockingWait(cache.promote(QStringLiteral("anonymous"), served.bytes, served.descriptor)), test::documentOf());

    // The account is trimmed before hashing, here of a plain space and an ideographic one, and
    // joined to the item by a colon. Changing this formula would leave the entries already stored
    // under keys that no lookup forms.
    EXPECT_EQ(Cache::_key(QStringLiteral(" anonymous\u3000"), QStringLiteral("item-1")),
              QString::fromLatin1(QCryptographicHash::hash("anonymous:item-1", QCryptographicHash::Sha256).toHex()));
    const QString storageKey = storageKeyOf(QStringLiteral("anonymous"), served);
    EXPECT_EQ(files(), QStringList{storageKey + QStringLiteral(".json.gz")});
    // Compares the dumped text, so the order of the keys counts as well as their values. The three
    // texts are filled in by one call and the metadata comes last, so a percent sign inside it
    // cannot be taken for a later placeholder.
    EXPECT_EQ(json::dump(entry(QStringLiteral("anonymous"), QStringLiteral("item-1"))),
              QStringLiteral(R"({"storeItemId":"item-1","storageKey":"%1","revisionId":"rev-1","format":"json.gz",)"
                             R"("sha256":"%2","contentHash":"%3","sizeBytes":%4,"downloadPath":"/social/store/item-1/package",)"
                             R"("updatedAt":%5,"readMeta":%6})")
                  .arg(storageKey, served.descriptor.sha256, served.descriptor.contentHash)
                  .arg(served.descriptor.sizeBytes)
                  .arg(clock->nowMs())
                  .arg(json::dump(served.descriptor.readMeta->toJson())));

    EXPECT_EQ(blockingWait(cache.load(QStringLiteral("anonymous"), served.descriptor)), test::documentOf());
    EXPECT_EQ(blockingWait(cache.loadLast(QStringLiteral("anonymous"), QStringLiteral("item-1"))), test::documentOf());
    EXPECT_EQ(blockingWait(cache.loadLastDescriptor(QStringLiteral("anonymous"), QStringLiteral("item-1"))), served.descriptor);
    // The same descriptor under another account finds nothing by any of the three ways of reading,
    // although the file is on disk.
    EXPECT_FALSE(blockingWait(cache.load(QStringLiteral("u-1"), served.descriptor)));
    EXPECT_FALSE(blockingWait(cache.loadLast(QStringLiteral("u-1"), QStringLiteral("item-1"))));
    EXPECT_FALSE(blockingWait(cache.loadLastDescriptor(QStringLiteral("u-1"), QStringLiteral("item-1"))));

    // Identical bytes are stored a second time for the second account, since its hash is part of
    // the file name: two files, not one shared.
    blockingWait(cache.promote(QStringLiteral("u-1"), served.bytes, served.descriptor));
    EXPECT_TRUE(blockingWait(cache.load(QStringLiteral(" u-1 "), served.descriptor)));
    EXPECT_EQ(files().size(), 2);
}

TEST_F(PublicationPackageCacheTest, ANewPackageOfTheItemReplacesTheOldFile) {
    const test::ServedPackage first = test::servedPackage(QStringLiteral("item-1"), 1);
    const test::ServedPackage second = test::servedPackage(QStringLiteral("item-1"), 2);
    blockingWait(cache.promote(QStringLiteral("u-1"), first.bytes, first.descriptor));

    // The server now offers another package: only the last copy stays readable, for offline use.
    EXPECT_FALSE(blockingWait(cache.load(QStringLiteral("u-1"), second.descriptor)));
    EXPECT_EQ(blockingWait(cache.loadLast(QStringLiteral("u-1"), QStringLiteral("item-1"))), test::documentOf(1));

    // Replacing the entry also deletes the file of the first package, so afterwards the first
    // descriptor finds nothing and one file is left.
    EXPECT_EQ(blockingWait(cache.promote(QStringLiteral("u-1"), second.bytes, second.descriptor)), test::documentOf(2));
    EXPECT_EQ(files(), QStringList{storageKeyOf(QStringLiteral("u-1"), second) + QStringLiteral(".json.gz")});
    EXPECT_FALSE(blockingWait(cache.load(QStringLiteral("u-1"), first.descriptor)));
    EXPECT_EQ(blockingWait(cache.load(QStringLiteral("u-1"), second.descriptor)), test::documentOf(2));
}

TEST_F(PublicationPackageCacheTest, PromotingTheSamePackageAgainKeepsOneFileAndRefreshesItsTime) {
    const test::ServedPackage served = test::servedPackage(QStringLiteral("item-1"));
    blockingWait(cache.promote(QStringLiteral("u-1"), served.bytes, served.descriptor));
    const qint64 first = entry(QStringLiteral("u-1"), QStringLiteral("item-1"))["updatedAt"].get<qint64>();
    // The clock moves only by hand, so the refreshed time is exactly 5000 ms later. The digest is
    // unchanged, so the file name is too, and the rewrite adds no second file.
    clock->advance(5000);
    blockingWait(cache.promote(QStringLiteral("u-1"), served.bytes, served.descriptor));
    EXPECT_EQ(entry(QStringLiteral("u-1"), QStringLiteral("item-1"))["updatedAt"].get<qint64>(), first + 5000);
    EXPECT_EQ(files().size(), 1);
    EXPECT_TRUE(blockingWait(cache.load(QStringLiteral("u-1"), served.descriptor)));
}

TEST_F(PublicationPackageCacheTest, PruningKeepsTheTwentyNewestAndLeavesMalformedEntriesAlone) {
    QList<test::ServedPackage> served;
    // Items 0 to 19 are promoted one second apart and just fill the limit of twenty. Items 20 and
    // 21 are held back, and each later pushes out one entry.
    for (int i = 0; i < 22; ++i) served << test::servedPackage(QStringLiteral("item-%1").arg(i));
    for (int i = 0; i < 20; ++i) {
        clock->advance(1000);
        blockingWait(cache.promote(QStringLiteral("u-1"), served[i].bytes, served[i].descriptor));
    }
    // An entry whose time is no number counts as the oldest.
    Json timeless = entry(QStringLiteral("u-1"), QStringLiteral("item-10"));
    timeless["updatedAt"] = "x";
    preferences->setValue(entryKey(QStringLiteral("u-1"), QStringLiteral("item-10")), json::dump(timeless));
    const QString notJson = entryKey(QStringLiteral("u-1"), QStringLiteral("broken"));
    preferences->setValue(notJson, QStringLiteral("{not json"));
    // A storage key that would name a file outside the folder is a malformed entry.
    const QString outside = root.file(QStringLiteral("cache/x.json.gz"));
    test::writeFile(outside, served[0].bytes);
    const QString escaping = entryKey(QStringLiteral("u-1"), QStringLiteral("escaping"));
    // A copy of a good entry in which only the storage key and time are changed. Time 0 would make
    // it the first to go if pruning counted it, so its survival shows that it is passed over.
    Json escapingEntry = entry(QStringLiteral("u-1"), QStringLiteral("item-0"));
    escapingEntry["storageKey"] = "../x";
    escapingEntry["updatedAt"] = 0;
    preferences->setValue(escaping, json::dump(escapingEntry));

    // Item 20 makes 21 well-formed entries. Item 10 goes, having no usable time, while item 0
    // stays even though it has the earliest real one.
    clock->advance(1000);
    blockingWait(cache.promote(QStringLiteral("u-1"), served[20].bytes, served[20].descriptor));
    EXPECT_FALSE(preferences->containsKey(entryKey(QStringLiteral("u-1"), QStringLiteral("item-10"))));
    EXPECT_FALSE(QFileInfo::exists(fileOf(storageKeyOf(QStringLiteral("u-1"), served[10]))));
    EXPECT_TRUE(blockingWait(cache.load(QStringLiteral("u-1"), served[0].descriptor)));

    // Now item 0 is the oldest. Items 1 to 9 and 11 to 21 remain, which makes 20 files.
    clock->advance(1000);
    blockingWait(cache.promote(QStringLiteral("u-1"), served[21].bytes, served[21].descriptor));
    EXPECT_FALSE(preferences->containsKey(entryKey(QStringLiteral("u-1"), QStringLiteral("item-0"))));
    EXPECT_FALSE(QFileInfo::exists(fileOf(storageKeyOf(QStringLiteral("u-1"), served[0]))));
    EXPECT_TRUE(blockingWait(cache.load(QStringLiteral("u-1"), served[1].descriptor)));
    EXPECT_EQ(files().size(), 20);

    // The malformed entries stay until the cache is cleared, read as nothing, and touch no file.
    EXPECT_TRUE(preferences->containsKey(notJson));
    EXPECT_TRUE(preferences->containsKey(escaping));
    EXPECT_FALSE(blockingWait(cache.loadLast(QStringLiteral("u-1"), QStringLiteral("escaping"))));
    EXPECT_FALSE(blockingWait(cache.loadLast(QStringLiteral("u-1"), QStringLiteral("broken"))));
    EXPECT_TRUE(QFileInfo::exists(outside));
    // Twenty good entries plus the two malformed ones, which do not count towards the limit.
    EXPECT_EQ(cacheEntries().size(), 22);

    // The result counts files, not entries: 22 entries go but 20 is returned. The file outside the
    // folder is neither counted nor removed, though an entry points at it.
    EXPECT_EQ(blockingWait(cache.clear()), 20);
    EXPECT_TRUE(cacheEntries().isEmpty());
    EXPECT_TRUE(QFileInfo::exists(outside));
}

TEST_F(PublicationPackageCacheTest, ADamagedFileReadsAsNothing) {
    const test::ServedPackage served = test::servedPackage(QStringLiteral("item-1"));
    blockingWait(cache.promote(QStringLiteral("u-1"), served.bytes, served.descriptor));
    QByteArray damaged = served.bytes;
    // One bit flipped in the middle leaves the length as it was, so a size check alone would let
    // this file through.
    damaged[damaged.size() / 2] = char(damaged[damaged.size() / 2] ^ 0x01);
    test::writeFile(fileOf(storageKeyOf(QStringLiteral("u-1"), served)), damaged);
    EXPECT_FALSE(blockingWait(cache.load(QStringLiteral("u-1"), served.descriptor)));
    EXPECT_FALSE(blockingWait(cache.loadLast(QStringLiteral("u-1"), QStringLiteral("item-1"))));

    QFile::remove(fileOf(storageKeyOf(QStringLiteral("u-1"), served)));
    EXPECT_FALSE(blockingWait(cache.load(QStringLiteral("u-1"), served.descriptor)));
    // The entry is valid JSON but not an object, and must read as no descriptor instead of
    // throwing.
    preferences->setValue(entryKey(QStringLiteral("u-1"), QStringLiteral("item-1")), QStringLiteral("[1,2]"));
    EXPECT_FALSE(blockingWait(cache.loadLastDescriptor(QStringLiteral("u-1"), QStringLiteral("item-1"))));
}

// A copy read once is read again without its content checks: the file's size and digest must
// still refuse whatever changed it on disk since, and the original bytes read again after.
TEST_F(PublicationPackageCacheTest, AKeptCopyChangedOnDiskAfterItWasReadIsRefused) {
    const test::ServedPackage served = test::servedPackage(QStringLiteral("item-1"));
    const test::ServedPackage other = test::servedPackage(QStringLiteral("item-1"), 2);
    blockingWait(cache.promote(QStringLiteral("u-1"), served.bytes, served.descriptor));
    const QString path = fileOf(storageKeyOf(QStringLiteral("u-1"), served));
    QByteArray flipped = served.bytes;
    // Flips one bit in the ninth byte from the end, again without changing the length.
    flipped[flipped.size() - 9] = char(flipped[flipped.size() - 9] ^ 0x40);
    const struct {
        const char *name;
        QByteArray bytes;
    } changes[] = {
        {"a byte of the trailer flipped", flipped},
        {"cut short", served.bytes.left(served.bytes.size() - 1)},
        {"another package of the item in its place", other.bytes},
        {"empty", QByteArray()},
    };
    for (const auto &change : changes) {
        SCOPED_TRACE(change.name);
        // Each round needs a successful read before the change, or the copy would not yet count as
        // read and the full content checks would run. It also proves that the previous round put
        // the file back.
        ASSERT_EQ(blockingWait(cache.load(QStringLiteral("u-1"), served.descriptor)), test::documentOf());
        test::writeFile(path, change.bytes);
        EXPECT_FALSE(blockingWait(cache.load(QStringLiteral("u-1"), served.descriptor)));
        EXPECT_FALSE(blockingWait(cache.loadLast(QStringLiteral("u-1"), QStringLiteral("item-1"))));
        // With the original bytes back, the copy reads again under the same entry: a refusal
        // neither drops the entry nor is remembered against the file.
        test::writeFile(path, served.bytes);
        EXPECT_EQ(blockingWait(cache.loadLast(QStringLiteral("u-1"), QStringLiteral("item-1"))), test::documentOf());
    }
}

TEST_F(PublicationPackageCacheTest, ClearRemovesEveryEntryAndCountsLeftoverFiles) {
    // Clearing before anything was cached is no error and counts 0.
    EXPECT_EQ(blockingWait(cache.clear()), 0);
    for (int i = 0; i < 2; ++i) {
        const test::ServedPackage served = test::servedPackage(QStringLiteral("item-%1").arg(i));
        blockingWait(cache.promote(QStringLiteral("u-1"), served.bytes, served.descriptor));
    }
    preferences->setValue(QStringLiteral("reader.other"), 1);
    // Looks like a temporary file from an interrupted write. No entry names it, yet clear removes
    // and counts it: two packages and this one make 3. The folder goes as well, while a preference
    // without the cache prefix stays.
    test::writeFile(IoPublicationPackageCacheStore::folderPath() + QStringLiteral("/x.json.gz.tmp-1700000000000000"), "left");
    EXPECT_EQ(blockingWait(cache.clear()), 3);
    EXPECT_TRUE(cacheEntries().isEmpty());
    EXPECT_TRUE(preferences->containsKey(QStringLiteral("reader.other")));
    EXPECT_FALSE(QFileInfo::exists(IoPublicationPackageCacheStore::folderPath()));
}

TEST_F(PublicationPackageCacheTest, FilesNoEntryNamesGoOnceTheyAreAnHourOld) {
    const test::ServedPackage kept = test::servedPackage(QStringLiteral("kept"));
    blockingWait(cache.promote(QStringLiteral("u-1"), kept.bytes, kept.descriptor));
    // Made-up keys of the usual shape, 64 characters for each half. Writing them through the store
    // directly creates files without entries, which is what makes them orphans.
    const QString oldOrphan = Cache::storageKey(QString(64, QLatin1Char('a')), QString(64, QLatin1Char('1')));
    const QString freshOrphan = Cache::storageKey(QString(64, QLatin1Char('b')), QString(64, QLatin1Char('2')));
    blockingWait(store->write(oldOrphan, "old"));
    blockingWait(store->write(freshOrphan, "fresh"));
    // One file is a millisecond past the age limit and the other a minute short of it. The times
    // are set relative to the manual clock, since the store's own writes carry the system's time.
    setModified(fileOf(oldOrphan), clock->nowMs() - Cache::orphanAgeMs - 1);
    setModified(fileOf(freshOrphan), clock->nowMs() - Cache::orphanAgeMs + 60'000);
    // A file its entry names stays, however old.
    setModified(fileOf(storageKeyOf(QStringLiteral("u-1"), kept)), clock->nowMs() - 10 * Cache::orphanAgeMs);

    // The sweep runs as part of a promotion, so another package is promoted to set it off. The
    // fresh orphan has to survive because a file without an entry may belong to a promotion still
    // under way.
    const test::ServedPackage next = test::servedPackage(QStringLiteral("next"));
    blockingWait(cache.promote(QStringLiteral("u-1"), next.bytes, next.descriptor));
    EXPECT_FALSE(QFileInfo::exists(fileOf(oldOrphan)));
    EXPECT_TRUE(QFileInfo::exists(fileOf(freshOrphan)));
    EXPECT_TRUE(blockingWait(cache.load(QStringLiteral("u-1"), kept.descriptor)));
    EXPECT_TRUE(blockingWait(cache.load(QStringLiteral("u-1"), next.descriptor)));
}

TEST_F(PublicationPackageCacheTest, AFailedRemovalWhilePruningIsLoggedAndThePackageStillAnswers) {
    // The log goes to this test's data folder, not to one an earlier install chose.
    AppDiagnostics::resetForTesting();
    blockingWait(AppDiagnostics::install());
    QList<test::ServedPackage> served;
    for (int i = 0; i < 21; ++i) served << test::servedPackage(QStringLiteral("item-%1").arg(i));
    for (int i = 0; i < 20; ++i) {
        clock->advance(1000);
        blockingWait(cache.promote(QStringLiteral("u-1"), served[i].bytes, served[i].descriptor));
    }
    // A folder in place of the oldest file cannot be unlinked, whoever runs the test.
    const QString oldest = fileOf(storageKeyOf(QStringLiteral("u-1"), served[0]));
    ASSERT_TRUE(QFile::remove(oldest));
    // The file inside matters: an empty folder could still be removed by a plain folder removal, a
    // filled one cannot.
    test::writeFile(oldest + QStringLiteral("/inside"), "x");

    // The 21st entry makes pruning try to remove item 0. That failure must stay inside the
    // pruning: the caller still gets its document and the new copy can be loaded.
    clock->advance(1000);
    EXPECT_EQ(blockingWait(cache.promote(QStringLiteral("u-1"), served[20].bytes, served[20].descriptor)), test::documentOf());
    EXPECT_TRUE(blockingWait(cache.load(QStringLiteral("u-1"), served[20].descriptor)));
    // The entry stays, so a later promotion tries again.
    EXPECT_TRUE(preferences->containsKey(entryKey(QStringLiteral("u-1"), QStringLiteral("item-0"))));
    const QStringList logged = test::logMessages(*AppDiagnostics::logFilePath()).filter(QStringLiteral("[publication-cache] prune: "));
    EXPECT_EQ(logged.size(), 1);
}

TEST_F(PublicationPackageCacheTest, TwoPromotionsAtOnceLeaveOneReadableFile) {
    const test::ServedPackage first = test::servedPackage(QStringLiteral("item-1"), 1);
    const test::ServedPackage second = test::servedPackage(QStringLiteral("item-1"), 2);
    const struct {
        const char *name;
        test::ServedPackage a;
        test::ServedPackage b;
    } rows[] = {{"the same package", first, first}, {"two packages", first, second}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        auto a = std::make_shared<PromoteResult>();
        auto b = std::make_shared<PromoteResult>();
        // Neither call is awaited. A QCoro task starts running at once and carries on after its
        // returned object is dropped, so the second promotion begins while the first may still be
        // suspended.
        promoteInto(cache, row.a, a);
        promoteInto(cache, row.b, b);
        ASSERT_TRUE(test::waitUntil([&] { return a->done && b->done; }));
        EXPECT_FALSE(a->error);
        EXPECT_FALSE(b->error);
        // The entry's file, whole, and no temporary file beside it.
        const std::optional<OnlineStorePublicationPackageDescriptor> last =
            blockingWait(cache.loadLastDescriptor(QStringLiteral("u-1"), QStringLiteral("item-1")));
        ASSERT_TRUE(last);
        EXPECT_EQ(files(), QStringList{Cache::storageKey(Cache::_key(QStringLiteral("u-1"), QStringLiteral("item-1")), last->sha256) +
                                       QStringLiteral(".json.gz")});
        EXPECT_TRUE(blockingWait(cache.load(QStringLiteral("u-1"), *last)));
        // Empties the folder so that the next row's file list holds only its own result.
        blockingWait(cache.clear());
    }
}

TEST_F(PublicationPackageCacheTest, ThePlatformCacheSharesTheFolderAndEntries) {
    const test::ServedPackage served = test::servedPackage(QStringLiteral("item-1"));
    blockingWait(cache.promote(QStringLiteral("u-1"), served.bytes, served.descriptor));
    // A second cache with a store of its own but the same preferences and clock. It finds the copy
    // because both work on the same folder and entries, and once it has cleared them the first
    // cache must find nothing either.
    const std::shared_ptr<OnlineStorePublicationPackageCache> other =
        createPlatformOnlineStorePublicationPackageCache(preferences, clock);
    EXPECT_EQ(blockingWait(other->load(QStringLiteral("u-1"), served.descriptor)), test::documentOf());
    EXPECT_EQ(blockingWait(other->clear()), 1);
    EXPECT_FALSE(blockingWait(cache.loadLast(QStringLiteral("u-1"), QStringLiteral("item-1"))));
}
