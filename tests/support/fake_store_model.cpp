#include "fake_store_model.h"

#include "fake_account_model.h"

#include <QDateTime>

namespace inkvale::test {

Json FakeStoreModel::viewJson(const Json &item, const QString &) const {
    Json view = item;
    view["viewer"] = Json{{"isFavorited", false}, {"isAuthorFollowed", false}};
    return view;
}

namespace {

struct FakeStoreWork {
    const char *title;
    const char *kind;
    const char *serialStatus;
    double rating;
    qint64 readers;
};

} // namespace

void FakeStoreModel::seedDemo(FakeAccountModel &accounts, qint64 nowMs) {
    const FakeUser *writerAccount = accounts.userByEmail(QStringLiteral("writer@example.org"));
    const FakeUser *readerAccount = accounts.userByEmail(QStringLiteral("reader@example.org"));
    const QString writer = writerAccount ? writerAccount->id : QStringLiteral("u-1001");
    const QString reader = readerAccount ? readerAccount->id : QStringLiteral("u-1002");
    const QString writerName = writerAccount ? writerAccount->nickname : QStringLiteral("林夕");
    const QString readerName = readerAccount ? readerAccount->nickname : QStringLiteral("沈砚");
    int next = 1;
    const auto add = [&](const char *communityId, const char *communityName, const FakeStoreWork &work,
                         const QString &authorId, const QString &authorName, qint64 hoursAgo) -> Json & {
        const QString id = QStringLiteral("s-%1").arg(next, 3, 10, QLatin1Char('0'));
        const QString workId = QStringLiteral("w-%1").arg(next, 3, 10, QLatin1Char('0'));
        ++next;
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

    static const FakeStoreWork qingdeng[] = {
        {"灯下长夜", "novel", "ongoing", 4.6, 1280},   {"海港来信", "novel", "completed", 4.8, 3200},
        {"雨巷旧事", "mediumShort", "completed", 4.2, 540}, {"春山行记", "article", "ongoing", 0, 88},
        {"北窗", "novel", "completed", 3.9, 260},       {"纸上的城", "ebook", "ongoing", 4.1, 410},
        {"月落乌啼", "novel", "ongoing", 4.4, 990},     {"旧稿", "mediumShort", "ongoing", 0, 12},
    };
    for (int index = 0; index < 8; ++index) {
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
        Json &item = add("c-pine", "松风书院", pine[index], QStringLiteral("u-2001"), QStringLiteral("松间客"), 6 + index * 9);
        if (index == 1) item["isRecommended"] = true;
    }
    // Two works of no academy, for the store's search.
    static const FakeStoreWork harbour[] = {
        {"雾港旧梦", "novel", "ongoing", 4.5, 640},
        {"雾港灯火", "mediumShort", "completed", 4.1, 210},
    };
    add("", "", harbour[0], reader, readerName, 3);
    add("", "", harbour[1], writer, writerName, 30);
}

} // namespace inkvale::test
