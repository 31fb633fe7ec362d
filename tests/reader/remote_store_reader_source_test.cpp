/*
 * Tests how the remote store source turns a store item into a reader book. The scripted store and
 * cache decide, call by call, whether the descriptor, the verification of the bytes and the cached
 * copies succeed. A load asks for the descriptor first, then uses a cached copy of that package or
 * downloads and promotes one. When that fails, the kind of failure leads to the legacy read, the
 * last offline copy or the error itself. The fixture makes a new source for each load, while the
 * script and the counters are shared across the loads of one test.
 */
#include "features/online_store/data/online_store_repository.h"
#include "features/reader/data/remote_store_reader_content_source.h"
#include "features/social_core/domain/social_api_exception.h"

#include "shared_kit_test_support.h"

#include "app/platform/app_tasks.h"
#include "shared/domain/app_exception.h"

#include "online_store_repository_stub.h"

#include <gtest/gtest.h>

#include <functional>
#include <variant>

namespace inkvale::test {
namespace {

// Ids and orders count from 1, and the first unit is the preface: two bodies give u1 as preface
// and u2 as chapter. The work id and title differ from those in metaOf, so a test can tell which
// of the two a book field was taken from.
OnlineStorePublicationDocument documentOf(const QString &revisionId, const QStringList &bodies) {
    OnlineStorePublicationDocument document;
    document.workId = QStringLiteral("pkg-work");
    document.revisionId = revisionId;
    document.title = QStringLiteral("Package title");
    document.summary = QStringLiteral("Package summary");
    for (qsizetype i = 0; i < bodies.size(); ++i) {
        OnlineStorePublicationUnit unit;
        unit.id = QStringLiteral("u%1").arg(i + 1);
        unit.kind = i == 0 ? QStringLiteral("preface") : QStringLiteral("chapter");
        unit.order = i + 1;
        unit.title = QStringLiteral("Unit %1").arg(i + 1);
        unit.body = bodies.at(i);
        document.units << unit;
    }
    return document;
}

// Without a community only the id is left out; the name stays, so a missing comment target can be
// traced to the id. The kind is not set here, and neither is whether the author is followed.
OnlineStorePublicationReadMeta metaOf(qint64 revisionNo, bool withCommunity = true) {
    OnlineStorePublicationReadMeta meta;
    meta.workId = QStringLiteral("meta-work");
    meta.title = QStringLiteral("Meta title");
    meta.ownerId = QStringLiteral("author-1");
    meta.ownerName = QStringLiteral("Author");
    if (withCommunity) meta.communityId = QStringLiteral("academy-1");
    meta.communityName = QStringLiteral("Academy");
    meta.favoriteCount = 7;
    meta.isCollected = true;
    meta.revisionNo = revisionNo;
    return meta;
}

// The store, scripted per call; every call is counted.
class ScriptedStore final : public OnlineStoreRepositoryStub {
public:
    // Run inside the coroutine, so a script that throws reaches whoever awaits the call, just as a
    // failed request would.
    std::function<OnlineStorePublicationPackageDescriptor()> descriptor;
    std::function<OnlineStoreReadSurface()> surface;
    int downloads = 0;

    QCoro::Task<OnlineStorePublicationPackageDescriptor> getPublicationDescriptor(QString) override {
        co_return descriptor();
    }
    QCoro::Task<QByteArray> downloadPublicationPackage(OnlineStorePublicationPackageDescriptor) override {
        ++downloads;
        // The content does not matter: the scripted cache ignores the bytes and lets its own flag
        // decide whether they verify.
        co_return QByteArrayLiteral("package bytes");
    }
    QCoro::Task<OnlineStoreReadSurface> getLegacyReadSurface(QString) override { co_return surface(); }
    QCoro::Task<OnlineStoreWorkItem> setFavorite(OnlineStoreWorkItem item, bool) override { co_return item; }
    QCoro::Task<OnlineStoreWorkItem> setAuthorFollow(OnlineStoreWorkItem item, bool) override { co_return item; }
};

// The package cache, scripted: what it holds and whether fresh bytes verify.
struct CacheScript {
    // Answer for the package just described. While it is empty the source has to download.
    std::optional<OnlineStorePublicationDocument> current;
    // The newest copy kept from before, whatever its revision. It is what an offline read falls
    // back on, together with its descriptor below.
    std::optional<OnlineStorePublicationDocument> last;
    std::optional<OnlineStorePublicationPackageDescriptor> lastDescriptor;
    // When false, promoting throws instead of returning a document, which stands for bytes that
    // fail their check.
    bool verifies = true;
    int promotions = 0;
};

// Holds no state of its own. The source gets a new cache for each load, so everything to be
// remembered between loads lives in the shared script.
class ScriptedCache final : public OnlineStorePublicationPackageCache {
public:
    explicit ScriptedCache(std::shared_ptr<CacheScript> script) : _script(std::move(script)) {}
    QCoro::Task<std::optional<OnlineStorePublicationDocument>> load(QString,
                                                                     OnlineStorePublicationPackageDescriptor) override {
        co_return _script->current;
    }
    QCoro::Task<OnlineStorePublicationDocument> promote(QString, QByteArray,
                                                        OnlineStorePublicationPackageDescriptor descriptor) override {
        // Counted before the check, so a promotion that fails is counted too.
        ++_script->promotions;
        if (!_script->verifies) throw StateError(QStringLiteral("publication_package_hash_invalid"));
        // The document takes its revision from the descriptor. Its second body carries a mention,
        // a space and full-width brackets, so that the clean-up of novel text has something to
        // remove.
        co_return documentOf(descriptor.revisionId, {QStringLiteral("前言"), QStringLiteral("@主角 （笑）你好")});
    }
    QCoro::Task<std::optional<OnlineStorePublicationDocument>> loadLast(QString, QString) override {
        co_return _script->last;
    }
    QCoro::Task<std::optional<OnlineStorePublicationPackageDescriptor>> loadLastDescriptor(QString, QString) override {
        co_return _script->lastDescriptor;
    }
    QCoro::Task<int> clear() override { co_return 0; }

private:
    std::shared_ptr<CacheScript> _script;
};

// The units get an order but no id, which leaves the source to make chapter ids. The community id
// is padded with spaces to show whether it is trimmed on its way to the comment target.
OnlineStoreReadSurface legacySurface(const QString &workId) {
    OnlineStoreReadSurface surface;
    surface.work.id = workId;
    surface.work.title = QStringLiteral("Legacy title");
    surface.work.ownerId = QStringLiteral("owner-9");
    surface.work.communityId = QStringLiteral(" academy-9 ");
    surface.revision.id = QStringLiteral("legacy-rev");
    surface.revision.revisionNo = 4;
    for (qint64 order : {1, 2}) {
        OnlineStoreReadSurfaceUnit unit;
        unit.order = order;
        unit.title = QStringLiteral("L%1").arg(order);
        unit.content.body = QStringLiteral("ask @Hero now");
        surface.revision.units << unit;
    }
    return surface;
}

class RemoteStoreReaderSourceTest : public ::testing::Test {
protected:
    // Sets the path where everything works; a test replaces only the part it needs. The members
    // below are already initialised when this body runs, so the store pointer is valid. The blank
    // work id makes the legacy read fall back on the store item's id.
    RemoteStoreReaderSourceTest() {
        store->surface = [] { return legacySurface(QStringLiteral("  ")); };
        store->descriptor = [this] { return packageDescriptor(); };
    }
    OnlineStorePublicationPackageDescriptor packageDescriptor(bool withCommunity = true) const {
        OnlineStorePublicationPackageDescriptor descriptor;
        descriptor.storeItemId = QStringLiteral("s1");
        descriptor.revisionId = QStringLiteral("rev-new");
        descriptor.readMeta = metaOf(5, withCommunity);
        return descriptor;
    }
    // The source is given a factory, not a cache, and the counter shows how often it is called.
    // The factory captures the fixture, which outlives every source made here.
    RemoteStoreReaderContentSource source() {
        return RemoteStoreReaderContentSource(
            store,
            [this] {
                ++cachesMade;
                return std::make_shared<ScriptedCache>(cache);
            },
            QStringLiteral("s1"));
    }
    // The book, or the error's text.
    std::variant<ReaderBookSnapshot, QString> load(const QString &chapterId = QString()) {
        try {
            // The temporary source lives until the end of this full expression, and blockingWait
            // finishes the coroutine before that, so the load never runs on a destroyed source.
            return blockingWait(source().loadBook(chapterId, QStringLiteral("remote-store:anonymous:s1")));
        } catch (const AppException &error) {
            return error.message();
        }
    }

    LocaleScope locale{QStringLiteral("en")};
    std::shared_ptr<ScriptedStore> store = std::make_shared<ScriptedStore>();
    std::shared_ptr<CacheScript> cache = std::make_shared<CacheScript>();
    int cachesMade = 0;
};

// The message is the same for every status, so an outcome of "server said no" shows that the error
// came through unchanged, whatever its code.
SocialApiException serverError(int status, const QString &code) {
    return SocialApiException(QStringLiteral("server said no"), code, status);
}

// Fault × cache state → legacy book, offline copy, fresh book or the error.
TEST_F(RemoteStoreReaderSourceTest, FollowsTheDecisionListForEveryFailure) {
    // One unit against the two of a fresh package: the number of chapters is how the loop below
    // tells the copies apart.
    const OnlineStorePublicationDocument older = documentOf(QStringLiteral("rev-old"), {QStringLiteral("旧")});
    OnlineStorePublicationPackageDescriptor olderDescriptor = packageDescriptor();
    olderDescriptor.readMeta->revisionNo = 2;
    const struct {
        const char *name;
        // Lambdas that only throw spell out their return type; otherwise they would return void
        // and not convert to this function type.
        std::function<OnlineStorePublicationPackageDescriptor()> descriptor;
        bool verifies;
        bool cached;
        // The outcome as one string: "legacy", "offline" or "fresh" followed by revision id and
        // number, or the error's message.
        QString expected;
    } cases[] = {
        {"404 without a package", [] () -> OnlineStorePublicationPackageDescriptor {
             // The legacy read wins here even though an offline copy is at hand.
             throw serverError(404, QStringLiteral("publication_package_not_found")); }, true, true, "legacy"},
        {"404 without a code", [] () -> OnlineStorePublicationPackageDescriptor {
             // A 404 that carries no code is treated like a missing package.
             throw SocialApiException(QStringLiteral("gone"), std::nullopt, 404); }, true, true, "legacy"},
        {"store item not found", [] () -> OnlineStorePublicationPackageDescriptor {
             // The same status with another code is final: the item itself is gone, so neither the
             // legacy read nor the copy is used.
             throw serverError(404, QStringLiteral("store_item_not_found")); }, true, true, "server said no"},
        {"401", [] () -> OnlineStorePublicationPackageDescriptor { throw serverError(401, QStringLiteral("auth")); },
         true, true, "server said no"},
        {"403", [] () -> OnlineStorePublicationPackageDescriptor { throw serverError(403, QStringLiteral("denied")); },
         true, true, "server said no"},
        {"time-out with a copy", [] () -> OnlineStorePublicationPackageDescriptor {
             // A time-out says nothing about the right to read, so the copy may be shown, unlike
             // after the 401 and 403 above, which end in the error although a copy exists.
             throw SocialApiException::networkTimeout(); }, true, true, "offline rev-old 2"},
        {"time-out without a copy", [] () -> OnlineStorePublicationPackageDescriptor {
             throw SocialApiException::networkTimeout(); }, true, false, "请求超时，请检查网络后重试。"},
        {"500 with a copy", [] () -> OnlineStorePublicationPackageDescriptor { throw serverError(500, QString()); },
         true, true, "offline rev-old 2"},
        {"failed verification over an older copy", [this] { return packageDescriptor(); }, false, true,
         "offline rev-old 2"},
        {"failed verification without a copy", [this] { return packageDescriptor(); }, false, false,
         "publication_package_hash_invalid"},
        {"fresh package", [this] { return packageDescriptor(); }, true, true, "fresh rev-new 5"},
    };
    for (const auto &row : cases) {
        // The rows share one fixture, so each sets every scripted value again; anything left out
        // would carry over from the row before.
        store->descriptor = row.descriptor;
        cache->verifies = row.verifies;
        // Document and descriptor are set or cleared together, since the offline copy consists of
        // both.
        cache->last = row.cached ? std::optional(older) : std::nullopt;
        cache->lastDescriptor = row.cached ? std::optional(olderDescriptor) : std::nullopt;
        const auto result = load();
        QString outcome;
        if (const auto *error = std::get_if<QString>(&result)) {
            outcome = *error;
        } else {
            const ReaderBookSnapshot &book = std::get<ReaderBookSnapshot>(result);
            // Legacy chapter ids join an id and the unit's order, as in "s1:1", while package
            // units are plain "u1". A colon in the first id therefore marks the legacy path.
            if (book.chapters.value(0).id.contains(QLatin1Char(':'))) {
                outcome = QStringLiteral("legacy");
            } else {
                const bool offline = book.subtitle == QStringLiteral("Offline copy");
                // The id is worked out from the chapter count and the number from the offline
                // flag: one chapter under the offline subtitle reads "offline rev-old 2". For a
                // fresh book the real revision number is checked through the subtitle below.
                outcome = (offline ? QStringLiteral("offline ") : QStringLiteral("fresh ")) +
                          (book.chapters.size() == 1 ? QStringLiteral("rev-old") : QStringLiteral("rev-new")) +
                          QLatin1Char(' ') + QString::number(offline ? 2 : 5);
                if (!offline) {
                    EXPECT_EQ(book.subtitle, QStringLiteral("Revision 5"));
                }
            }
        }
        EXPECT_EQ(outcome, row.expected) << row.name;
    }
}

TEST_F(RemoteStoreReaderSourceTest, PackageBooksTakeTheReadMetadata) {
    const ReaderBookSnapshot book = std::get<ReaderBookSnapshot>(load(QStringLiteral("u2")));
    EXPECT_EQ(store->downloads, 1);
    EXPECT_EQ(cache->promotions, 1);
    // The title comes from the read metadata, while the summary, which the metadata does not give,
    // comes from the package.
    EXPECT_EQ(book.title, QStringLiteral("Meta title"));
    EXPECT_EQ(book.summary, QStringLiteral("Package summary"));
    EXPECT_EQ(book.initialChapterId, QStringLiteral("u2"));
    EXPECT_EQ(book.badgeLabel, QStringLiteral("Store"));
    EXPECT_EQ(book.accessMode, ReaderAccessMode::remoteStore);
    EXPECT_EQ(book.workId, QStringLiteral("remote-store:anonymous:s1"));
    EXPECT_EQ(book.storeItemId, QStringLiteral("s1"));
    EXPECT_EQ(book.authorId, QStringLiteral("author-1"));
    // The metadata left the kind unset, so novel is the default.
    EXPECT_EQ(book.workKind, QStringLiteral("novel"));
    EXPECT_EQ(book.favoriteCount, 7);
    EXPECT_TRUE(book.isCollected);
    EXPECT_FALSE(book.isAuthorFollowed);
    ASSERT_EQ(book.chapters.size(), 2);
    EXPECT_TRUE(book.chapters.at(0).isSpecial);
    EXPECT_FALSE(book.chapters.at(1).isSpecial);
    // The at sign, the space and both brackets are gone from "@主角 （笑）你好", while the words inside
    // the brackets stay.
    EXPECT_EQ(book.chapters.at(1).content, QStringLiteral("主角笑你好"));
    // Mixed on purpose: the title is the package's own, not the one the book shows, while the
    // owner, community and work id come from the metadata and the revision from the package.
    EXPECT_EQ(book.commentTarget,
              CommentTarget::storeItem(QStringLiteral("s1"), QStringLiteral("author-1"), QStringLiteral("Package title"),
                                       QStringLiteral("plumet"), QStringLiteral("academy-1"), QStringLiteral("rev-new"),
                                       QStringLiteral("meta-work")));

    // A cached copy of the described package needs no download; a fresh cache each time.
    cache->current = documentOf(QStringLiteral("rev-new"), {QStringLiteral("一")});
    const ReaderBookSnapshot cached = std::get<ReaderBookSnapshot>(load(QStringLiteral("nope")));
    EXPECT_EQ(store->downloads, 1);
    // An unknown chapter id is no error; the book opens at its first chapter.
    EXPECT_EQ(cached.initialChapterId, QStringLiteral("u1"));
    EXPECT_EQ(cachesMade, 2);

    // Without a community there is nothing to comment on.
    store->descriptor = [this] { return packageDescriptor(false); };
    EXPECT_FALSE(std::get<ReaderBookSnapshot>(load()).commentTarget);

    // A document kind keeps the text raw.
    store->descriptor = [this] {
        OnlineStorePublicationPackageDescriptor descriptor = packageDescriptor();
        descriptor.readMeta->kind = QStringLiteral("ebook");
        // With the metadata title empty, the book has to fall back on the package title.
        descriptor.readMeta->title.clear();
        return descriptor;
    };
    cache->current = documentOf(QStringLiteral("rev-new"), {QStringLiteral("# **raw**")});
    const ReaderBookSnapshot document = std::get<ReaderBookSnapshot>(load());
    EXPECT_EQ(document.profile, ReaderProfile::document);
    EXPECT_EQ(document.title, QStringLiteral("Package title"));
    EXPECT_EQ(document.chapters.at(0).content, QStringLiteral("# **raw**"));
}

TEST_F(RemoteStoreReaderSourceTest, LegacyBooksNumberTheirUnitsAndAlwaysHaveACommentTarget) {
    store->descriptor = [] {
        // This descriptor names neither a revision nor read metadata, so there is no package to
        // fetch. The source takes the legacy read without any error being thrown.
        OnlineStorePublicationPackageDescriptor descriptor;
        descriptor.storeItemId = QStringLiteral("s1");
        return descriptor;
    };
    const ReaderBookSnapshot blank = std::get<ReaderBookSnapshot>(load());
    // The work id is blank after trimming, so the store item's id is the prefix: unit 1 becomes
    // "s1:1".
    EXPECT_EQ(blank.chapters.at(0).id, QStringLiteral("s1:1"));
    EXPECT_EQ(blank.chapters.at(1).id, QStringLiteral("s1:2"));
    // Legacy text is cleaned as well: the at sign goes, while the spaces between the Latin words
    // stay.
    EXPECT_EQ(blank.chapters.at(0).content, QStringLiteral("ask Hero now"));
    EXPECT_EQ(blank.subtitle, QStringLiteral("Revision 4"));
    EXPECT_EQ(blank.initialChapterId, QStringLiteral("s1:1"));
    // Trimming serves only the chapter ids. The target keeps the padded community id and the blank
    // work id exactly as the surface gave them.
    EXPECT_EQ(blank.commentTarget,
              CommentTarget::storeItem(QStringLiteral("s1"), QStringLiteral("owner-9"), QStringLiteral("Legacy title"),
                                       QStringLiteral("plumet"), QStringLiteral(" academy-9 "),
                                       QStringLiteral("legacy-rev"), QStringLiteral("  ")));

    store->surface = [] { return legacySurface(QStringLiteral(" w7 ")); };
    // The requested chapter is matched against the finished ids, so " w7 " must be trimmed before
    // "w7:2" can be found.
    const ReaderBookSnapshot keyed = std::get<ReaderBookSnapshot>(load(QStringLiteral("w7:2")));
    EXPECT_EQ(keyed.chapters.at(1).id, QStringLiteral("w7:2"));
    EXPECT_EQ(keyed.initialChapterId, QStringLiteral("w7:2"));

    // The legacy read's own failure reaches the caller.
    store->surface = []() -> OnlineStoreReadSurface { throw SocialApiException::networkTimeout(); };
    // A last document is at hand, with no descriptor beside it, and the time-out still comes out
    // as the error.
    cache->last = documentOf(QStringLiteral("rev-old"), {QStringLiteral("旧")});
    EXPECT_EQ(std::get<QString>(load()), QStringLiteral("请求超时，请检查网络后重试。"));
}

} // namespace
} // namespace inkvale::test
