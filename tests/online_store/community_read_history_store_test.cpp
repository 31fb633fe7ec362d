/*
 * Checks a reading history kept as one JSON text under a single preferences key, newest first,
 * with one copy per identity. The tests drive it through recordItem, listItems and clear, and
 * share its MemoryAppPreferences object, so they can see whether the raw key exists and plant
 * damaged text under it before listing.
 */
#include "app/platform/app_preferences.h"
#include "features/online_store/data/community_read_history_store.h"

#include <gtest/gtest.h>

using namespace inkvale;

namespace {

using History = SharedPreferencesCommunityReadHistoryStore;

OnlineStoreWorkItem work(const QString &id, const QString &storeItemId = {}, qint64 views = 0) {
    OnlineStoreWorkItem item;
    item.id = id;
    item.storeItemId = storeItemId;
    item.viewCount = views;
    item.title = QStringLiteral("作品 ") + id;
    return item;
}

QStringList identities(const QList<OnlineStoreWorkItem> &items) {
    QStringList ids;
    for (const OnlineStoreWorkItem &item : items) ids << item.identity();
    return ids;
}

class CommunityReadHistoryStoreTest : public ::testing::Test {
protected:
    std::shared_ptr<MemoryAppPreferences> preferences = std::make_shared<MemoryAppPreferences>();
    History history{preferences};
};

TEST_F(CommunityReadHistoryStoreTest, TheNewestCopyOfAWorkStandsFirstOnce) {
    history.recordItem(work(QStringLiteral("a"), QStringLiteral("s-1"), 1));
    history.recordItem(work(QStringLiteral("b"), QStringLiteral("s-2")));
    // Same identity s-1 as the first record, so this copy replaces it and moves ahead of s-2,
    // bringing its own count of 9.
    history.recordItem(work(QStringLiteral("a"), QStringLiteral("s-1"), 9));
    QList<OnlineStoreWorkItem> items = history.listItems();
    EXPECT_EQ(identities(items), (QStringList{"s-1", "s-2"}));
    EXPECT_EQ(items.first().viewCount, 9);
    EXPECT_TRUE(preferences->getString(History::key).has_value());

    // Without a store item id the id identifies; the same id under two store items is two works.
    history.recordItem(work(QStringLiteral("local")));
    history.recordItem(work(QStringLiteral("a"), QStringLiteral("s-3")));
    history.recordItem(work(QStringLiteral("local")));
    EXPECT_EQ(identities(history.listItems()), (QStringList{"local", "s-3", "s-1", "s-2"}));

    // clear takes the key itself away; an empty list left under it would fail the last check.
    history.clear();
    EXPECT_TRUE(history.listItems().isEmpty());
    EXPECT_FALSE(preferences->getString(History::key).has_value());
}

TEST_F(CommunityReadHistoryStoreTest, TheFortyFirstWorkDropsTheOldest) {
    for (int index = 1; index <= 41; ++index) history.recordItem(work(QString::number(index)));
    const QStringList ids = identities(history.listItems());
    ASSERT_EQ(ids.size(), 40);
    EXPECT_EQ(ids.first(), QStringLiteral("41"));
    EXPECT_EQ(ids.last(), QStringLiteral("2"));
}

TEST_F(CommunityReadHistoryStoreTest, DamagedValuesReadAsEmptyAndAreReplacedByTheNextRecord) {
    // One item as a JSON array. mid(1) below cuts the opening bracket, so a row can put other
    // content before the item and still close the array.
    const QString one = json::dump(Json::array({work(QStringLiteral("x"), QStringLiteral("s-x")).toJson()}));
    struct Row {
        const char *name;
        QString stored;
        int expected;
    };
    // The padded row is valid JSON with one item behind maxStoredLength spaces, so only its length
    // makes it read as empty. The nested row is balanced and holds no item: it is there for its
    // depth, which could exhaust the stack of a parser that recurses per level.
    const Row rows[] = {
        {"object", QStringLiteral("{}"), 0},
        {"broken", QStringLiteral("[{\"id\":"), 0},
        {"blank", QStringLiteral("   "), 0},
        {"a text beside one object", QStringLiteral("[\"x\",") + one.mid(1), 1},
        {"over 1 MiB", QStringLiteral("[") + QString(History::maxStoredLength, QLatin1Char(' ')) + one.mid(1), 0},
        {"100,000 nested arrays", QString(100'000, QLatin1Char('[')) + QString(100'000, QLatin1Char(']')), 0},
    };
    for (const Row &row : rows) {
        preferences->setValue(History::key, row.stored);
        EXPECT_EQ(history.listItems().size(), row.expected) << row.name;
    }
    // Valid JSON but no list: recording over it starts a new list, so y stands alone.
    preferences->setValue(History::key, QStringLiteral("{}"));
    history.recordItem(work(QStringLiteral("y")));
    EXPECT_EQ(identities(history.listItems()), QStringList{QStringLiteral("y")});
}

} // namespace
