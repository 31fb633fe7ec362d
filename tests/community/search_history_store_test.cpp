/*
 * Checks a search history kept as a JSON array in the preferences, newest entry first, through
 * both the list it returns and the raw text it leaves behind. A table replays short sequences of
 * steps, each case on fresh in-memory preferences, so cases cannot affect each other. The other
 * tests cover the limit of ten, two histories side by side in one preferences object, and reading
 * back through a second object over the same file.
 */
#include "test_support.h"

#include "app/platform/app_preferences.h"
#include "features/community/data/search_history_store.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace inkvale;

namespace {

using Store = SharedPreferencesSearchHistoryStore;

// Counts down with both ends included: numbered(11, 2) gives q11 to q2, ten entries. It is empty
// when from is below to.
QStringList numbered(int from, int to) {
    QStringList list;
    for (int i = from; i >= to; --i) list << QStringLiteral("q%1").arg(i);
    return list;
}

TEST(SearchHistoryStoreTest, RecordsRemovesAndClearsAsATable) {
    struct Step {
        enum Kind { record, remove, clear } kind;
        QString text;
    };
    // Each case may seed a raw value, runs its steps and names the list expected. The oversized
    // value is maxStoredLength letters plus four characters of brackets and quotes, so it passes
    // the limit by four. Removing an absent entry turns "[ "a" ]" into "["a"]", which shows that
    // the list was written again.
    const struct {
        const char *name;
        std::optional<QString> stored;
        QList<Step> steps;
        QStringList expected;
        // The raw value afterwards; none when the key is gone.
        std::optional<QString> raw;
    } cases[] = {
        {"trimmed on record", std::nullopt, {{Step::record, QStringLiteral("  snow \u3000")}}, {QStringLiteral("snow")},
         QStringLiteral("[\"snow\"]")},
        {"blank records nothing", std::nullopt, {{Step::record, QStringLiteral(" \u3000 ")}, {Step::record, QString()}}, {},
         std::nullopt},
        {"repeat moves to the front",
         std::nullopt,
         {{Step::record, QStringLiteral("A")}, {Step::record, QStringLiteral("B")}, {Step::record, QStringLiteral("C")},
          {Step::record, QStringLiteral("B")}},
         {QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("A")},
         QStringLiteral("[\"B\",\"C\",\"A\"]")},
        {"case counts", std::nullopt, {{Step::record, QStringLiteral("snow")}, {Step::record, QStringLiteral("SNOW")}},
         {QStringLiteral("SNOW"), QStringLiteral("snow")}, std::nullopt},
        {"not JSON reads empty and is replaced", QStringLiteral("{not json"), {{Step::record, QStringLiteral("x")}},
         {QStringLiteral("x")}, QStringLiteral("[\"x\"]")},
        {"an object reads empty", QStringLiteral("{\"a\":\"b\"}"), {}, {}, QStringLiteral("{\"a\":\"b\"}")},
        {"only strings are kept", QStringLiteral("[1,\"a\",null,\"b\"]"), {}, {QStringLiteral("a"), QStringLiteral("b")},
         std::nullopt},
        {"removing an absent entry rewrites the list", QStringLiteral("[ \"a\" ]"), {{Step::remove, QStringLiteral("z")}},
         {QStringLiteral("a")}, QStringLiteral("[\"a\"]")},
        {"removal is not trimmed", QStringLiteral("[\"a\",\" a\"]"), {{Step::remove, QStringLiteral(" a")}},
         {QStringLiteral("a")}, QStringLiteral("[\"a\"]")},
        {"removing the last leaves an empty array", QStringLiteral("[\"a\"]"), {{Step::remove, QStringLiteral("a")}}, {},
         QStringLiteral("[]")},
        {"clear removes the key", QStringLiteral("[\"a\"]"), {{Step::clear, {}}}, {}, std::nullopt},
        {"an oversized value reads empty", QStringLiteral("[\"") + QString(Store::maxStoredLength, u'x') + QStringLiteral("\"]"),
         {}, {}, std::nullopt},
        {"a deep value reads empty", QString(2000, u'[') + QString(2000, u']'), {}, {}, std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto preferences = std::make_shared<MemoryAppPreferences>();
        // An unset value leaves the key absent, which is a different start from a key holding text
        // that cannot be read.
        if (c.stored) preferences->setValue(Store::libraryKey, *c.stored);
        auto store = Store::fromPrefs(preferences);
        for (const Step &step : c.steps) {
            if (step.kind == Step::record) store->recordSearch(step.text);
            if (step.kind == Step::remove) store->removeSearch(step.text);
            if (step.kind == Step::clear) store->clear();
        }
        // The list is read before the raw value is compared, so the cases without steps also show
        // that reading does not rewrite what is stored: the object is still there unchanged.
        EXPECT_EQ(store->listHistory(), c.expected);
        if (c.raw) {
            EXPECT_EQ(preferences->getString(Store::libraryKey), c.raw);
        }
        // A case without a raw value skips the comparison above. For these two the key itself must
        // be absent, and they are picked by name, so the texts here have to match the table.
        if (QLatin1String(c.name) == QLatin1String("clear removes the key") ||
            QLatin1String(c.name) == QLatin1String("blank records nothing")) {
            EXPECT_FALSE(preferences->containsKey(Store::libraryKey));
        }
    }
}

TEST(SearchHistoryStoreTest, KeepsTheTenNewestAndTheTwoHistoriesApart) {
    auto preferences = std::make_shared<MemoryAppPreferences>();
    auto library = Store::fromPrefs(preferences);
    auto community = Store::forCommunity(preferences);
    // Eleven searches go in, so the oldest, q1, falls out and q11 leads.
    for (int i = 1; i <= 11; ++i) library->recordSearch(QStringLiteral("q%1").arg(i));
    community->recordSearch(QStringLiteral("academy"));
    EXPECT_EQ(library->listHistory(), numbered(11, 2));
    EXPECT_EQ(community->listHistory(), QStringList{QStringLiteral("academy")});
    // Both stores share one preferences object; clearing one must leave the other's ten entries
    // alone.
    community->clear();
    EXPECT_EQ(library->listHistory().size(), 10);
}

// The history outlives the process in the preferences file, commas and quotes included.
TEST(SearchHistoryStoreTest, SurvivesARestartOverARealFile) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("preferences.ini"));
    // Listed newest first, as the store returns them, with characters that have a meaning in an
    // INI file.
    const QStringList written{QStringLiteral("雪, \"夜\""), QStringLiteral("a=b;c"), QStringLiteral("snow")};
    {
        // The inner scope ends this store before the file is opened again, so the second one has
        // to get its entries from the file.
        auto store = Store::fromPrefs(std::make_shared<FileAppPreferences>(path));
        // Recorded back to front: the first entry goes in last and so ends up at the head.
        for (auto it = written.crbegin(); it != written.crend(); ++it) store->recordSearch(*it);
    }
    auto reopened = Store::fromPrefs(std::make_shared<FileAppPreferences>(path));
    EXPECT_EQ(reopened->listHistory(), written);
}

} // namespace
