/*
 * Tests how community categories are fetched and labelled: the taxonomy list is read, the novel
 * and e-book taxonomies are picked by title, and their terms are requested and merged. The fake
 * back end gives taxonomies as a scripted reply and terms from a map keyed by taxonomy id, so a
 * test sets both before it fetches. The label test goes through the shared catalogue instance,
 * which is reset before and after each test so that no loaded list reaches the next one.
 */
#include "community_fixture.h"

#include "features/community/data/community_category_catalog.h"
#include "features/community/data/inkvale_community_category_repository.h"
#include "features/community/presentation/community_category_label.h"
#include "l10n/app_localizations.h"
#include "shared_kit_test_support.h"

#include <gtest/gtest.h>

using namespace inkvale;
using namespace inkvale::test;
using Reply = FakeBackEnd::Reply;

namespace {

// A null name leaves the key out, which is a different case from a blank name. The title is a Json
// value so that a test can pass a number, and a missing English title is written as an explicit
// null.
Json term(const char *name, Json title, Json english = nullptr) {
    Json item = Json::object();
    if (name) item["name"] = name;
    item["title"] = std::move(title);
    item["titleEn"] = std::move(english);
    return item;
}

class CommunityCategoriesTest : public CommunityFixture {
protected:
    void SetUp() override { CommunityCategoryCatalog::instance().resetForTesting(); }
    void TearDown() override { CommunityCategoryCatalog::instance().resetForTesting(); }

    void taxonomies(Json data) {
        backEnd.script(QStringLiteral("GET"), QStringLiteral("/taxonomy"), {Reply::json(200, Json{{"data", std::move(data)}})});
    }
    // Returns the ids in the order the requests were logged. A request without a tid shows up as 0
    // instead of being dropped, so it would still fail a comparison.
    QList<qint64> termIds() const {
        QList<qint64> ids;
        for (const FakeRequest &request : backEnd.requests(QStringLiteral("GET"), QStringLiteral("/term"))) {
            ids << request.queryValues(QStringLiteral("tid")).value(0).toLongLong();
        }
        return ids;
    }

    std::shared_ptr<InkvaleCommunityCategoryRepository> categories = std::make_shared<InkvaleCommunityCategoryRepository>(client);
};

TEST_F(CommunityCategoriesTest, BothTermListsAreAskedForBeforeEitherAnswerAndComeBackNovelsFirst) {
    // The e-book taxonomy comes first, with its id as text, and the novel title is padded with
    // spaces. The result must still start with the novels, so the order of this answer does not
    // decide the order of the options. The entry 50025 has another title and is passed over.
    taxonomies(Json::array({Json{{"id", 50025}, {"title", "头像分类"}}, Json{{"id", "13"}, {"title", "墨汀分类·电子书"}},
                            Json{{"id", 12}, {"title", " 分类·小说 "}}}));
    // Only two of these five entries survive: a term without a name, one with a blank name and the
    // bare number 7 are skipped. Titles are trimmed, and the blank English title of "xianxia"
    // becomes no value.
    backEnd.community().terms.insert(12, Json::array({term("fantasy", " 玄幻 ", " Fantasy "), term("xianxia", "仙侠", "  "),
                                                       term(nullptr, "无名"), term("  ", "空名"), 7}));
    backEnd.community().terms.insert(13, Json::array({term("essay", "随笔", "Essays")}));
    // With answers held, a count of 2 can be reached only if the second request goes out without
    // waiting for the first answer. Fetching one after the other would stay at 1.
    backEnd.server().setHeld(FakeBackEnd::basePath + QStringLiteral("/term"), true);
    const auto result = startDetached(categories->fetchCategories());
    ASSERT_TRUE(waitUntil([&] { return backEnd.server().heldCount() == 2; }));
    EXPECT_EQ(termIds(), (QList<qint64>{12, 13}));
    EXPECT_FALSE(*result);
    backEnd.server().releaseAll();
    ASSERT_TRUE(waitUntil([&] { return result->has_value(); }));
    const QList<CommunityCategoryOption> expected = {
        {QStringLiteral("fantasy"), QStringLiteral("玄幻"), QStringLiteral("Fantasy"), CommunityCategoryGroup::novel},
        {QStringLiteral("xianxia"), QStringLiteral("仙侠"), std::nullopt, CommunityCategoryGroup::novel},
        {QStringLiteral("essay"), QStringLiteral("随笔"), QStringLiteral("Essays"), CommunityCategoryGroup::ebook},
    };
    EXPECT_EQ(**result, expected);
    for (const FakeRequest &request : backEnd.requests(QStringLiteral("GET"), QStringLiteral("/term"))) {
        EXPECT_EQ(request.queryValues(QStringLiteral("limit")), QStringList{QStringLiteral("50")});
    }
    // The whole query is compared, so an extra parameter would fail too.
    EXPECT_EQ(backEnd.last(QStringLiteral("GET"), QStringLiteral("/taxonomy")).queryItems,
              (QList<std::pair<QString, QString>>{{QStringLiteral("limit"), QStringLiteral("50")}}));
}

TEST_F(CommunityCategoriesTest, TaxonomyIdsAndTermShapesDecideWhatIsFetched) {
    backEnd.community().terms.insert(12, Json::array({term("fantasy", "玄幻")}));
    backEnd.community().terms.insert(13, Json::array({term("essay", "随笔")}));
    struct Case {
        const char *name;
        Json taxonomies;
        // The term ids asked for, and the names fetched, or the failure.
        QList<qint64> asked;
        QStringList names;
        // Null when the fetch should succeed. Otherwise the row checks just this text, and not the
        // names or the ids asked for.
        const char *failure;
    };
    // In the first row "x12" is text but no number; its title matches, so it settles the novel
    // search and only 13 is asked for. In the second, the id 12.0 and the missing id are passed
    // over and the third entry is used. In the third, the padded title still matches after
    // trimming and the bare text element is skipped. Null data means no categories, while an
    // object is an error; likewise a null title is tolerated and a number is not.
    const QList<Case> cases = {
        {"x12 decides, a later match does not count",
         Json::array({Json{{"id", "x12"}, {"title", "分类·小说"}}, Json{{"id", 12}, {"title", "墨汀分类·小说"}},
                      Json{{"id", 13}, {"title", "分类·电子书"}}}),
         {13}, {"essay"}, nullptr},
        {"an id of another type lets the search go on",
         Json::array({Json{{"id", 12.0}, {"title", "分类·小说"}}, Json{{"title", "分类·小说"}}, Json{{"id", 12}, {"title", "分类·小说"}}}),
         {12}, {"fantasy"}, nullptr},
        {"no taxonomy of either title", Json::array({Json{{"id", 12}, {"title", "分类·小说 "}, {"x", 1}}, "12"}), {12}, {"fantasy"}, nullptr},
        {"none at all", Json::array({Json{{"id", 50025}, {"title", "头像分类"}}, Json{{"id", 9}, {"title", nullptr}}}), {}, {}, nullptr},
        {"data null", nullptr, {}, {}, nullptr},
        {"data an object", Json::object(), {}, {}, "malformed_response: Invalid category list: data"},
        {"a title that is a number", Json::array({Json{{"id", 12}, {"title", 12}}}), {}, {}, "malformed_response: Invalid taxonomy title."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // termIds() reads the whole log, so requests of the row before have to go first.
        backEnd.clearLog();
        taxonomies(c.taxonomies);
        if (c.failure) {
            EXPECT_EQ(failureOf(categories->fetchCategories()), c.failure);
            continue;
        }
        QStringList names;
        for (const CommunityCategoryOption &option : run(categories->fetchCategories())) names << option.name;
        EXPECT_EQ(names, c.names);
        EXPECT_EQ(termIds(), c.asked);
    }

    // A term whose title is not text fails the fetch; so does a failing term request, after both ran.
    taxonomies(Json::array({Json{{"id", 12}, {"title", "分类·小说"}}, Json{{"id", 13}, {"title", "分类·电子书"}}}));
    // Replaces the terms stored for 13 above. A bad title is an error, whereas a missing name
    // merely drops the term.
    backEnd.community().terms.insert(13, Json::array({term("essay", 12)}));
    EXPECT_EQ(failureOf(categories->fetchCategories()), "malformed_response: Invalid category term: title");
    taxonomies(Json::array({Json{{"id", 12}, {"title", "分类·小说"}}, Json{{"id", 13}, {"title", "分类·电子书"}}}));
    // Both ids must come from the fetch below, not from the one that has just failed.
    backEnd.clearLog();
    backEnd.script(QStringLiteral("GET"), QStringLiteral("/term"), {FakeBackEnd::error(404, QStringLiteral("not_found"))});
    EXPECT_EQ(failureOf(categories->fetchCategories()), "not_found: not_found");
    EXPECT_EQ(termIds(), (QList<qint64>{12, 13}));
}

TEST_F(CommunityCategoriesTest, LabelsPreferTheCataloguesTitleInTheScreensLanguage) {
    // Nothing loaded yet (the fetch failed): the built-in texts.
    taxonomies(Json::object());
    // An object is malformed as taxonomy data, yet ensureLoaded() gives an empty list here instead
    // of throwing.
    EXPECT_TRUE(run(CommunityCategoryCatalog::instance().ensureLoaded(categories)).isEmpty());
    {
        // The block ends the English scope before the table below sets its own languages.
        LocaleScope english{QStringLiteral("en")};
        const AppLocalizations t(LocalizationRuntime::current());
        EXPECT_EQ(communityCategoryLabel(t, QStringLiteral("fantasy")), t.communityCategoryFantasy());
        // A key with no text of its own gets the general label.
        EXPECT_EQ(communityCategoryLabel(t, QStringLiteral("moonlight")), t.communityCategoryGeneral());
    }
    seedCommunity();
    // The catalogue is still empty after the failure, so this call fetches again and gets the
    // seeded categories.
    EXPECT_EQ(run(CommunityCategoryCatalog::instance().ensureLoaded(categories)).size(), 13);
    struct Case {
        const char *locale, *key, *label;
    };
    // "xianxia" has no English title, so an English screen shows the Chinese one. The catalogue's
    // "healing" reads "Healing", but the padded " healing " misses the catalogue and gets the
    // built-in "Feel-good". "moonlight" is unknown to both and falls back to the general label.
    const Case cases[] = {
        {"zh", "fantasy", "玄幻"},   {"en", "fantasy", "Fantasy"}, {"zh", "xianxia", "仙侠"},
        {"en", "xianxia", "仙侠"},   {"en", "poetry", "Poetry"},   {"en", " healing ", "Feel-good"}, {"en", "healing", "Healing"},
        {"zh", "moonlight", "综合"}, {"en", "moonlight", "General"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.locale) + " " + c.key);
        LocaleScope scope{QLatin1String(c.locale)};
        // Built after the scope is set, because it takes the localization that is current at this
        // moment.
        const AppLocalizations t(LocalizationRuntime::current());
        EXPECT_EQ(communityCategoryLabel(t, QString::fromUtf8(c.key)), QString::fromUtf8(c.label));
    }
}

} // namespace
