/*
 * Fills and reads the in-memory online store that stands behind a fake back end. Chapters go
 * through the application's own package builder, the resulting bytes are kept by store item id
 * beside metadata copied from the item, and descriptors and viewer-specific JSON are derived from
 * that state on request. An item has to be in the list before a package can be attached to it,
 * since both ways of adding one look the item up first. The demo seed follows that order:
 * accounts, then items, then packages, then follows and favourites, and the reader notification
 * relies on a package it made.
 */
#include "fake_store_model.h"

#include "fake_account_model.h"

#include "features/submission/domain/publication_package_builder.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QUrl>

namespace inkvale::test {

// Turns each title and body pair into one published unit, in list order, and hands the bundle to
// the builder with a minimal work record. An empty chapter list gives a bundle without units,
// which is passed on as it is.
PublicationPackage fakePublicationPackage(const QString &idPrefix, const QString &workId, const QString &revisionId,
                                          int revisionNo, const QString &title, const QString &summary,
                                          const QList<std::pair<QString, QString>> &chapters) {
    StoryPublishedRevisionBundle bundle;
    bundle.revision.id = revisionId;
    bundle.revision.revisionNumber = revisionNo;
    int index = 0;
    for (const auto &[chapterTitle, body] : chapters) {
        StoryPublishedUnit unit;
        // The counter is raised here and reused for the chapter id, so both count from 1 and stay
        // paired: prefix "s-001" gives "s-001-u1" and "s-001-c1" first, then "s-001-u2" and
        // "s-001-c2".
        unit.id = QStringLiteral("%1-u%2").arg(idPrefix).arg(++index);
        unit.chapterId = QStringLiteral("%1-c%2").arg(idPrefix).arg(index);
        unit.kind = QStringLiteral("chapter");
        unit.title = chapterTitle;
        unit.contentMarkdown = body;
        bundle.units << unit;
    }
    PlumetWork work;
    work.id = workId;
    work.title = title;
    work.summary = summary;
    return PublicationPackageBuilder::buildNow(bundle, std::nullopt, work);
}

// Works on a copy, so the stored item does not pick up a "viewer" key from one user that would
// leak into another user's answer.
Json FakeStoreModel::viewJson(const Json &item, const QString &viewerId) const {
    Json view = item;
    const QString id = json::readString(item, "id");
    const QString authorId = json::readString(json::readObject(item, "work"), "authorId");
    // A user without entries gets an empty list from value(), hence false. After seedDemo the
    // writer sees s-014 with both flags true, because that item is a favourite and its author
    // u-2001 is followed.
    view["viewer"] = Json{{"isFavorited", !viewerId.isEmpty() && favorites.value(viewerId).contains(id)},
                          {"isAuthorFollowed", !viewerId.isEmpty() && follows.value(viewerId).contains(authorId)}};
    return view;
}

// Linear search that returns the first match, or null. The pointer leads into the list itself, so
// edits through it change the stored item, and it must not be kept across an append.
Json *FakeStoreModel::find(const QString &storeItemId) {
    for (Json &item : items) {
        if (json::readString(item, "id") == storeItemId) return &item;
    }
    return nullptr;
}

// The id is not looked up here; the caller pairs it with the right package. The SHA-256 and the
// size are computed from the bytes at call time and so follow them if they are replaced, while
// contentHash is repeated as stored. The percent encoding keeps the same marks as JavaScript's
// encodeURIComponent, and an id "a/b" becomes "a%2Fb" in the path.
Json FakeStoreModel::descriptorJson(const QString &storeItemId, const FakeStorePackage &package) const {
    return Json{
        {"storeItemId", json::toStd(storeItemId)},
        {"revisionId", json::toStd(package.revisionId)},
        {"format", "json.gz"},
        {"sha256", QCryptographicHash::hash(package.bytes, QCryptographicHash::Sha256).toHex().toStdString()},
        {"contentHash", json::toStd(package.contentHash)},
        {"sizeBytes", package.bytes.size()},
        {"downloadPath", "/social/store/" + QUrl::toPercentEncoding(storeItemId, "!~*'()").toStdString() + "/package"},
        {"readMeta", package.readMeta},
    };
}

// Does nothing for an unknown item. The title, the summary and the work id come from the item, so
// these must be final before the call.
void FakeStoreModel::addPackage(const QString &storeItemId, const QList<std::pair<QString, QString>> &chapters,
                                int revisionNo) {
    const Json *item = find(storeItemId);
    if (!item) return;
    const Json work = json::readObject(*item, "work");
    // Item s-010 with revision number 1 gets the revision id "rev-s-010-1", which
    // readerNotification later puts in its link.
    const QString revisionId = QStringLiteral("rev-%1-%2").arg(storeItemId).arg(revisionNo);
    const PublicationPackage built =
        fakePublicationPackage(storeItemId, json::readString(work, "id"), revisionId, revisionNo,
                               json::readString(*item, "title"), json::readString(*item, "summary"), chapters);
    addBuiltPackage(storeItemId, built.bytes, revisionId, built.contentHash, revisionNo);
}

// Stores the bytes without decoding them, so they may come from any builder, and does nothing when
// the item is unknown.
void FakeStoreModel::addBuiltPackage(const QString &storeItemId, const QByteArray &bytes, const QString &revisionId,
                                     const QString &contentHash, int revisionNo) {
    const Json *item = find(storeItemId);
    if (!item) return;
    const Json work = json::readObject(*item, "work");
    // The read metadata is a snapshot of the item at this moment; a later change to its title or
    // favourite count does not reach it. The two viewer flags are fixed to false because no viewer
    // is known here.
    FakeStorePackage package;
    package.bytes = bytes;
    package.revisionId = revisionId;
    package.contentHash = contentHash;
    package.readMeta = Json{
        {"workId", json::toStd(json::readString(work, "id"))},
        {"appId", "plumet"},
        {"kind", json::toStd(json::readString(work, "kind", QStringLiteral("novel")))},
        {"title", json::toStd(json::readString(*item, "title"))},
        {"summary", json::toStd(json::readString(*item, "summary"))},
        {"coverUrl", nullptr},
        {"ownerId", json::toStd(json::readString(work, "authorId"))},
        {"ownerName", json::toStd(json::readString(work, "authorName"))},
        {"ownerAvatar", nullptr},
        {"communityId", json::toStd(json::readString(*item, "communityId"))},
        {"communityName", json::toStd(json::readString(*item, "communityName"))},
        {"favoriteCount", json::readInt(*item, "favoriteCount")},
        {"isCollected", false},
        {"isAuthorFollowed", false},
        {"revisionNo", revisionNo},
    };
    // Inserting under an id that already has a package replaces the old one, so an item holds one
    // revision at a time.
    packages.insert(storeItemId, package);
}

namespace {

// One row of the demo tables. The text is UTF-8 and goes into the JSON unconverted.
struct FakeStoreWork {
    const char *title;
    const char *kind;
    const char *serialStatus;
    double rating;
    qint64 readers;
};

// Leaves an existing account with this id untouched, so accounts set up earlier keep their own
// nickname and bio. The short id is the numeric id with "a" in front, such as "a2001".
void fakeStoreAddAuthor(FakeAccountModel &accounts, const char *id, const char *nickname, const char *numericId,
                        const char *bio) {
    if (accounts.userById(QString::fromUtf8(id))) return;
    FakeUser author;
    author.id = QString::fromUtf8(id);
    author.nickname = QString::fromUtf8(nickname);
    author.inkvaleNumericId = QString::fromUtf8(numericId);
    author.shortId = QStringLiteral("a") + author.inkvaleNumericId;
    author.bio = QString::fromUtf8(bio);
    accounts.addUser(author);
}

// Chapters of a demo work: Chinese, or English for an English title.
QList<std::pair<QString, QString>> fakeStoreChapters(const QString &title, int count, bool english) {
    QList<std::pair<QString, QString>> chapters;
    for (int index = 1; index <= count; ++index) {
        if (english) {
            chapters << std::pair{QStringLiteral("Chapter %1").arg(index),
                                  QStringLiteral("The tide came in slowly over %1.\n\nShe wrote the %2th letter by "
                                                 "lamplight and left it on the sill.")
                                      .arg(title)
                                      .arg(index)};
        } else {
            chapters << std::pair{QStringLiteral("第%1章").arg(index),
                                  QStringLiteral("《%1》第%2章。\n\n灯下的人把信折好，放在窗台上。雨还没停，巷口传来脚步声。")
                                      .arg(title)
                                      .arg(index)};
        }
    }
    return chapters;
}

} // namespace

// Expects a store without these items: numbering starts at 1 on each call, so a second call would
// append the same ids again.
void FakeStoreModel::seedDemo(FakeAccountModel &accounts, qint64 nowMs) {
    const FakeUser *writerAccount = accounts.userByEmail(QStringLiteral("writer@example.org"));
    const FakeUser *readerAccount = accounts.userByEmail(QStringLiteral("reader@example.org"));
    // Ids and names are copied out before further accounts are added, so nothing below depends on
    // the account pointers. The fixed values stand in when an account is absent.
    const QString writer = writerAccount ? writerAccount->id : QStringLiteral("u-1001");
    const QString reader = readerAccount ? readerAccount->id : QStringLiteral("u-1002");
    const QString writerName = writerAccount ? writerAccount->nickname : QStringLiteral("林夕");
    const QString readerName = readerAccount ? readerAccount->nickname : QStringLiteral("沈砚");
    fakeStoreAddAuthor(accounts, "u-2001", "顾长风", "2001", "写江湖，也写山门里的雪。");
    fakeStoreAddAuthor(accounts, "u-2002", "苏晚", "2002", "夜里写短篇的人。");
    fakeStoreAddAuthor(accounts, "u-2003", "Mara Quill", "2003", "Letters, tides and small towns.");
    authorBios.insert(reader, QStringLiteral("写海港的长篇。"));
    int next = 1;
    // Appends one listed item and returns a reference to it for adjustments. Use that reference
    // before the next call, as another append may move the list's storage.
    const auto add = [&](const char *communityId, const char *communityName, const FakeStoreWork &work,
                         const QString &authorId, const QString &authorName, qint64 hoursAgo) -> Json & {
        const QString id = QStringLiteral("s-%1").arg(next, 3, 10, QLatin1Char('0'));
        const QString workId = QStringLiteral("w-%1").arg(next, 3, 10, QLatin1Char('0'));
        ++next;
        // The number was already raised, so s-001 is computed with 2 and gets 194 views and 6
        // favourites. Json::array() is written out because empty braces would not produce an
        // array.
        items.append(Json{
            {"id", json::toStd(id)},
            {"appId", "plumet"},
            {"title", work.title},
            {"summary", "书院成员的连载作品。"},
            {"category", "general"},
            {"communityId", communityId},
            {"communityName", communityName},
            {"viewCount", 120 + next * 37},
            {"favoriteCount", next * 3},
            {"serialStatus", work.serialStatus},
            {"rating", work.rating},
            {"readerCount", work.readers},
            {"updatedAt", json::toStd(QDateTime::fromMSecsSinceEpoch(nowMs - hoursAgo * 3'600'000, Qt::UTC)
                                          .toString(Qt::ISODateWithMs))},
            {"sortOrder", 0},
            {"status", "listed"},
            {"isRecommended", false},
            {"isPinned", false},
            {"commerce",
             {{"licenseType", "none"}, {"licenseScopes", Json::array()}, {"pricingStrategy", "none"},
              {"saleStatus", "unavailable"}}},
            {"work",
             {{"id", json::toStd(workId)},
              {"kind", work.kind},
              {"title", work.title},
              {"authorId", json::toStd(authorId)},
              {"authorName", json::toStd(authorName)},
              {"coverUrl", nullptr}}},
        });
        return items.last();
    };

    // The order of rows across these tables decides the ids: this one takes s-001 to s-008, the
    // next s-009 to s-013, then s-014 to s-017. Inserting a row shifts the later ones, while
    // s-002, s-010, s-011 and s-014 are named literally elsewhere in the code.
    static const FakeStoreWork qingdeng[] = {
        {"灯下长夜", "novel", "ongoing", 4.6, 1280},   {"海港来信", "novel", "completed", 4.8, 3200},
        {"雨巷旧事", "mediumShort", "completed", 4.2, 540}, {"春山行记", "article", "ongoing", 0, 88},
        {"北窗", "novel", "completed", 3.9, 260},       {"纸上的城", "ebook", "ongoing", 4.1, 410},
        {"月落乌啼", "novel", "ongoing", 4.4, 990},     {"旧稿", "mediumShort", "ongoing", 0, 12},
    };
    for (int index = 0; index < 8; ++index) {
        // Rows 0, 3 and 6 belong to the writer; the others get ids such as u-3001, for which no
        // account is added here. Ages run from 2 to 37 hours, newest first.
        Json &item = add("c-qingdeng", "青灯书院", qingdeng[index], index % 3 == 0 ? writer : QStringLiteral("u-%1").arg(3000 + index),
                         index % 3 == 0 ? writerName : QStringLiteral("书院作者%1").arg(index), 2 + index * 5);
        if (index == 0 || index == 1) item["isRecommended"] = true;
        if (index == 1) item["isPinned"] = true;
        if (index == 7) item["status"] = "delisted";
    }
    static const FakeStoreWork night[] = {
        {"夜航船", "novel", "ongoing", 4.5, 760},   {"末班车", "mediumShort", "completed", 4.0, 300},
        {"凌晨三点", "article", "ongoing", 0, 45},  {"灯塔守夜人", "novel", "completed", 4.7, 1900},
        {"潮汐表", "ebook", "ongoing", 3.8, 150},
    };
    for (int index = 0; index < 5; ++index) {
        Json &item = add("c-night", "夜航书院", night[index], index == 0 ? writer : reader,
                         index == 0 ? writerName : readerName, 4 + index * 7);
        if (index == 3) item["isRecommended"] = true;
    }
    static const FakeStoreWork pine[] = {
        {"松风剑谱", "novel", "ongoing", 4.3, 880},  {"听雪楼", "novel", "completed", 4.6, 1500},
        {"江湖夜雨", "mediumShort", "ongoing", 0, 60}, {"山门", "article", "completed", 3.7, 90},
    };
    for (int index = 0; index < 4; ++index) {
        Json &item = add("c-pine", "松风书院", pine[index], QStringLiteral("u-2001"), QStringLiteral("顾长风"), 6 + index * 9);
        if (index == 1) item["isRecommended"] = true;
    }
    static const FakeStoreWork more[] = {
        {"雪夜行舟", "novel", "ongoing", 4.2, 640},      {"剑与灯", "ebook", "completed", 4.0, 220},
        {"晚来风急", "mediumShort", "ongoing", 4.1, 180}, {"小城信札", "article", "completed", 0, 70},
        {"夏至", "mediumShort", "completed", 4.5, 430},   {"The Tide Letters", "novel", "ongoing", 4.4, 510},
        {"Salt and Lantern", "mediumShort", "completed", 4.1, 190}, {"Harbour Notes", "article", "ongoing", 0, 40},
    };
    // Runs parallel to the table above by index, so both need the same length and order: two works
    // for u-2001, then three each for u-2002 and u-2003.
    const std::pair<const char *, const char *> moreAuthors[] = {
        {"u-2001", "顾长风"}, {"u-2001", "顾长风"}, {"u-2002", "苏晚"},       {"u-2002", "苏晚"},
        {"u-2002", "苏晚"},   {"u-2003", "Mara Quill"}, {"u-2003", "Mara Quill"}, {"u-2003", "Mara Quill"},
    };
    for (int index = 0; index < 8; ++index) {
        Json &item = add("c-harbor", "Harbour Writers' Circle", more[index],
                         QString::fromUtf8(moreAuthors[index].first), QString::fromUtf8(moreAuthors[index].second),
                         3 + index * 11);
        if (index == 5) item["isRecommended"] = true;
    }

    // Two works of no academy, for the store's search.
    static const FakeStoreWork harbour[] = {
        {"雾港旧梦", "novel", "ongoing", 4.5, 640},
        {"雾港灯火", "mediumShort", "completed", 4.1, 210},
    };
    add("", "", harbour[0], reader, readerName, 3);
    add("", "", harbour[1], writer, writerName, 30);

    // Every work has a package but 凌晨三点, the legacy one.
    for (const Json &item : QList<Json>(items)) {
        const QString id = json::readString(item, "id");
        if (id == QLatin1String("s-011")) continue;
        const QString title = json::readString(item, "title");
        // A first character in the ASCII range selects the English text, as with "The Tide
        // Letters"; the emptiness test protects at(0).
        const bool english = !title.isEmpty() && title.at(0).unicode() < 0x80;
        // The chapter count varies with the id but is repeatable, from 3 to 14: s-014 gives 14 * 5
        // = 70, 70 % 12 = 10, so 13 chapters, and s-012 gives 3.
        addPackage(id, fakeStoreChapters(title, 3 + (id.mid(2).toInt() * 5) % 12, english));
    }

    // The list order counts as the order of following.
    follows[writer] = {reader, QStringLiteral("u-2001")};
    favorites[writer] = {QStringLiteral("s-002"), QStringLiteral("s-014")};
    // The writer's page lists followers too.
    follows[reader] = {writer};
    follows[QStringLiteral("u-2003")] = {writer};
}

// Call after seedDemo: without a package for s-010 the lookup yields an empty one and the link
// ends without a revision id. The message is dated 30 minutes before nowMs.
Json FakeStoreModel::readerNotification(qint64 nowMs) const {
    const QString storeItemId = QStringLiteral("s-010");
    const FakeStorePackage package = packages.value(storeItemId);
    // An id of its own: other seeds name theirs, and a list keeps one message per id.
    return Json{{"_id", "m-store-update"},
                {"type", "system"},
                {"event", "notification"},
                {"module", ""},
                {"fromid", ""},
                {"toid", "u-1001"},
                {"created", nowMs - 1'800'000},
                {"fromname", ""},
                {"picture", ""},
                {"message", "你关注的作者更新了《末班车》"},
                {"refer", json::toStd(QStringLiteral("/reader/online/%1/revision/%2").arg(storeItemId, package.revisionId))},
                {"isread", 0}};
}

} // namespace inkvale::test
