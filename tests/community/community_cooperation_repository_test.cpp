/*
 * Checks how community cooperation data is read, fetched, recorded, linked and formatted. The
 * repository tests send real calls through the fixture's client to a fake back end, which answers
 * either from seeded demo data or from a reply scripted for one method and path. Reader tests wrap
 * hand-made JSON as a server answer and compare the parsed data or the error text, while request
 * tests look at the back end's log to see what was sent and with which token. The link and format
 * tests at the end call free functions and need no back end.
 */
#include "community_fixture.h"

#include "features/community/data/inkvale_community_cooperation_repository.h"

#include <gtest/gtest.h>

using namespace inkvale;
using namespace inkvale::test;
using Reply = FakeBackEnd::Reply;

namespace {

// Signed out at the start of a test: the cases below rely on that for their missing-token checks
// and call signIn() at the point where a session is needed.
class CommunityCooperationRepositoryTest : public CommunityFixture {
protected:
    void SetUp() override {
        seedCommunity();
        // Takes the accounts and the community as input, so it has to follow seedCommunity().
        backEnd.cooperation().seedDemo(backEnd.accounts(), backEnd.community());
    }
    // Reads this item through the whole fetch, as a server answer.
    std::string readItem(const Json &item, CommunityCooperationData *out = nullptr) {
        // Scripting the reply anew on each call lets one test read many different items through
        // the same path.
        backEnd.script(QStringLiteral("GET"), QStringLiteral("/community/cooperation/X"), {Reply::json(200, Json{{"item", item}})});
        try {
            const CommunityCooperationData data = run(cooperation.fetchCooperationPage(QStringLiteral("X")));
            // Reached when the fetch succeeds; after a failure the caller's object keeps what it
            // held.
            if (out) *out = data;
        } catch (const AppException &error) {
            // Code and message are joined so that one string comparison pins both. Exceptions of
            // other types are not caught here and fail the test.
            return (error.code() + QStringLiteral(": ") + error.message()).toStdString();
        }
        return "ok";
    }

    InkvaleCommunityCooperationRepository cooperation{client};
};

TEST_F(CommunityCooperationRepositoryTest, ReadsNumbersLenientlyAndTextsStrictly) {
    struct Row {
        const char *name;
        Json value;
        qint64 count;
    };
    // A count that can't be read exactly becomes 0 instead of an error. 12.0 is whole and gives
    // 12, but 12.5 gives 0 and is not cut to 12. The twenty-digit text exceeds the qint64 maximum
    // of 9223372036854775807, and 1e300 is far beyond it too, so both give 0.
    const QList<Row> counts = {
        {"text", "12", 12},     {"integral real", 12.0, 12}, {"fraction", 12.5, 0},   {"letters", "abc", 0},
        {"null", nullptr, 0},   {"flag", true, 0},           {"beyond 64 bits", "99999999999999999999", 0},
        {"padded text", " 7 ", 7}, {"huge real", 1e300, 0},
    };
    for (const Row &row : counts) {
        // A fresh object per row, so a count left from the row before can't make this one pass.
        CommunityCooperationData data;
        ASSERT_EQ(readItem(Json{{"community", {{"memberCount", row.value}}}}, &data), "ok") << row.name;
        EXPECT_EQ(data.memberCount, row.count) << row.name;
    }
    EXPECT_EQ(communityCooperationInt(Json()), 0);

    // Rates follow the same lenient rule: "1e999" overflows a double and gives 0, not infinity.
    // The value 3 stays 3, so the reader does not clamp a rate to 1.
    const QList<std::pair<Json, double>> rates = {{"0.3", 0.3}, {0.3, 0.3}, {true, 0}, {"1e999", 0}, {"x", 0}, {3, 3}};
    for (const auto &[value, rate] : rates) EXPECT_DOUBLE_EQ(communityCooperationDouble(value), rate) << value.dump();

    CommunityCooperationData data;
    // Lists are filtered entry by entry. Of "a", "", 3 and null, the empty text and the null drop
    // out and the number becomes "3". A bare text where a list belongs gives an empty list, and
    // works that are not objects are skipped.
    ASSERT_EQ(readItem(Json{{"cooperation", {{"benefitCodes", {"a", "", 3, nullptr}}, {"materialCodes", "a"}}},
                            {"representativeWorks", {Json{{"id", "s-1"}, {"title", "T"}}, "x", nullptr}},
                            {"owner", nullptr}},
                       &data),
              "ok");
    EXPECT_EQ(data.benefitCodes, (QStringList{QStringLiteral("a"), QStringLiteral("3")}));
    EXPECT_TRUE(data.materialCodes.isEmpty());
    ASSERT_EQ(data.representativeWorks.size(), 1);
    EXPECT_EQ(data.representativeWorks.first().title, QStringLiteral("T"));
    EXPECT_FALSE(data.owner.has_value());
    // No community section: empty texts, zero counts, a zero policy.
    EXPECT_EQ(data.id, QString());
    EXPECT_EQ(data.name, QString());
    EXPECT_EQ(data.articleCount, 0);
    EXPECT_EQ(data.settlementPolicy, CommunitySettlementPolicy{});

    // A section of the wrong shape fails the whole read, unlike a missing one or a null owner. The
    // message names the innermost field, so a bad nickname inside the owner is reported as
    // "nickname".
    EXPECT_EQ(readItem(Json{{"community", "x"}}), "type_error: Cooperation field \"community\" is not an object.");
    EXPECT_EQ(readItem(Json{{"owner", {{"nickname", 5}}}}), "type_error: Cooperation field \"nickname\" is not a text.");
    EXPECT_EQ(readItem(Json{{"owner", "u-1"}}), "type_error: Cooperation field \"owner\" is not an object.");
    EXPECT_EQ(readItem(Json{{"cooperation", {{"settlementPolicy", 1}}}}),
              "type_error: Cooperation field \"settlementPolicy\" is not an object.");
    EXPECT_EQ(readItem("x"), "type_error: Cooperation field \"item\" is not an object.");

    // An answer without "item" is a state_error, whereas an "item" of the wrong type, as just
    // above, is a type_error.
    backEnd.script(QStringLiteral("GET"), QStringLiteral("/community/cooperation/X"), {Reply::json(200, Json{{"ok", true}})});
    EXPECT_EQ(failureOf(cooperation.fetchCooperationPage(QStringLiteral("X"))), "state_error: Missing cooperation page payload.");
    // Without a session the summary call fails with auth_required before the scripted reply is
    // ever asked for.
    signIn();
    backEnd.script(QStringLiteral("GET"), QStringLiteral("/community/c-qingdeng/promotion-summary"),
                   {Reply::json(200, Json{{"summary", nullptr}})});
    EXPECT_EQ(failureOf(cooperation.fetchPromotionSummary(QStringLiteral("c-qingdeng"))),
              "state_error: Missing promotion summary payload.");
}

TEST_F(CommunityCooperationRepositoryTest, FetchesThePageSignedOutAndTheSummaryOnlySignedIn) {
    // The path is scripted in its encoded form: " ab c " is trimmed first, then the inner space
    // becomes %20.
    backEnd.script(QStringLiteral("GET"), QStringLiteral("/community/cooperation/ab%20c"), {Reply::json(200, Json{{"item", Json::object()}})});
    run(cooperation.fetchCooperationPage(QStringLiteral(" ab c ")));
    EXPECT_FALSE(backEnd.last(QStringLiteral("GET"), QStringLiteral("/community/cooperation/ab%20c")).bearer().has_value());
    EXPECT_EQ(failureOf(cooperation.fetchCooperationPage(QStringLiteral("a/b"))), "cooperation_not_found: cooperation_not_found")
        << "one segment, never two";
    EXPECT_EQ(backEnd.requests(QStringLiteral("GET"), QStringLiteral("/community/cooperation/a%2Fb")).size(), 1);
    // Empties the log so that the check for no requests covers just the next two calls.
    backEnd.clearLog();
    EXPECT_EQ(failureOf(cooperation.fetchCooperationPage(QStringLiteral("  "))), "state_error: Missing invite code.");
    // rfind with position 0 can match only at the start, so a result of 0 means the text begins
    // with that code, whatever message follows.
    EXPECT_EQ(failureOf(cooperation.fetchPromotionSummary(QStringLiteral("c-qingdeng"))).rfind("auth_required", 0), 0u);
    EXPECT_TRUE(backEnd.requests().isEmpty()) << "neither left the client";

    const CommunityCooperationData page = run(cooperation.fetchCooperationPage(QStringLiteral("QDSY2345")));
    EXPECT_EQ(page.id, QStringLiteral("c-qingdeng"));
    EXPECT_EQ(page.name, QStringLiteral("青灯书院"));
    EXPECT_EQ(page.inviteCode, QStringLiteral("QDSY2345"));
    EXPECT_TRUE(page.showsRates());
    EXPECT_EQ(page.materialCodes.size(), 8);
    EXPECT_EQ(page.representativeWorks.size(), 3);
    ASSERT_TRUE(page.owner.has_value());
    EXPECT_EQ(page.owner->id, QStringLiteral("u-1001"));
    EXPECT_DOUBLE_EQ(page.settlementPolicy.masterShareRate, 0.07);
    EXPECT_EQ(page.settlementPolicy.minWithdrawFen, 10000);

    signIn();
    run(cooperation.fetchCooperationPage(QStringLiteral("QDSY2345")));
    EXPECT_TRUE(backEnd.last(QStringLiteral("GET"), QStringLiteral("/community/cooperation/QDSY2345")).bearer().has_value())
        << "a signed-in reader's token goes along";
    const CommunityPromotionSummary summary = run(cooperation.fetchPromotionSummary(QStringLiteral("c-qingdeng")));
    const FakeRequest sent = backEnd.last(QStringLiteral("GET"), QStringLiteral("/community/c-qingdeng/promotion-summary"));
    // The caller passed no period, so the 30 days come from the call's default.
    EXPECT_EQ(sent.queryValues(QStringLiteral("days")), QStringList{QStringLiteral("30")});
    EXPECT_EQ(summary.days, 30);
    EXPECT_EQ(summary.refundAdjustmentFen, -150);
    EXPECT_TRUE(summary.isBusinessTruth());
    // The writer is a plain member of 夜航书院: the server refuses its figures.
    EXPECT_EQ(failureOf(cooperation.fetchPromotionSummary(QStringLiteral("c-night"))).rfind("forbidden", 0), 0u);
}

TEST_F(CommunityCooperationRepositoryTest, RecordsOnlyTheTwoEventsAndNothingForABlankCode) {
    // "share" is not a supported event, yet a blank code makes the call return quietly, which
    // proves the order of the two checks.
    run(cooperation.recordPromotionEvent(QStringLiteral("  "), QStringLiteral("share")));
    EXPECT_TRUE(backEnd.requests().isEmpty()) << "the code is looked at before the type";
    // Caught by hand because the test reads the error's own fields; ADD_FAILURE covers the case
    // where nothing is thrown.
    try {
        run(cooperation.recordPromotionEvent(QStringLiteral("QDSY2345"), QStringLiteral("share")));
        ADD_FAILURE() << "an unknown event was sent";
    } catch (const ArgumentError &error) {
        EXPECT_EQ(error.name(), QStringLiteral("eventType"));
        EXPECT_EQ(error.invalidValue(), QStringLiteral("share"));
        EXPECT_EQ(error.message(), QStringLiteral("unsupported promotion event"));
    }
    EXPECT_TRUE(backEnd.requests().isEmpty());

    run(cooperation.recordPromotionEvent(QStringLiteral(" QDSY2345 "), QStringLiteral("page_view")));
    run(cooperation.recordPromotionEvent(QStringLiteral("QDSY2345"), QStringLiteral("invite_click")));
    const FakeRequest sent = backEnd.last(QStringLiteral("POST"), QStringLiteral("/community/cooperation/QDSY2345/events"));
    EXPECT_EQ(sent.body, QByteArray(R"({"eventType":"invite_click"})"));
    EXPECT_FALSE(sent.bearer().has_value());
    // Signing in waits until here because the check above needs the event to have gone out without
    // a token.
    signIn();
    const CommunityPromotionSummary summary = run(cooperation.fetchPromotionSummary(QStringLiteral("c-qingdeng")));
    EXPECT_EQ(summary.pageViews, 1281);
    EXPECT_EQ(summary.inviteClicks, 343);
}

TEST_F(CommunityCooperationRepositoryTest, HostileAnswersAreClearFailures) {
    Json codes = Json::array();
    for (int index = 0; index < 10'000; ++index) codes.push_back("m" + std::to_string(index));
    CommunityCooperationData data;
    // Long but well-formed content is read in full: neither the 10,000 codes nor the 20,000
    // characters are cut, and a file: cover address does not fail the read.
    ASSERT_EQ(readItem(Json{{"community", {{"description", std::string(20'000, 'x')}, {"coverUrl", "file:///etc/passwd"}}},
                            {"cooperation", {{"materialCodes", codes}}}},
                       &data),
              "ok");
    EXPECT_EQ(data.materialCodes.size(), 10'000);
    EXPECT_EQ(data.description.size(), 20'000);

    // 100,000 nested arrays must end in a reported failure instead of exhausting the stack. Which
    // error it is stays open.
    const QByteArray deep = "{\"item\":" + QByteArray(100'000, '[') + QByteArray(100'000, ']') + "}";
    backEnd.script(QStringLiteral("GET"), QStringLiteral("/community/cooperation/X"), {Reply::text(200, deep, "application/json")});
    EXPECT_NE(failureOf(cooperation.fetchCooperationPage(QStringLiteral("X"))), "no failure");
    // The JSON is valid and shaped like an accepted item, so it is the 20 MiB description that has
    // to make the fetch fail.
    QByteArray huge = "{\"item\":{\"community\":{\"description\":\"" + QByteArray(20 * 1024 * 1024, 'x') + "\"}}}";
    backEnd.script(QStringLiteral("GET"), QStringLiteral("/community/cooperation/X"), {Reply::text(200, huge, "application/json")});
    EXPECT_NE(failureOf(cooperation.fetchCooperationPage(QStringLiteral("X"))), "no failure");
}

TEST(CommunityCooperationLinkTest, BuildsTheSharedLinkFromTheBase) {
    const QList<std::pair<QString, QString>> rows = {
        {QStringLiteral("https://inkvale.app/"), QStringLiteral("https://inkvale.app/alliance/ab%20c")},
        {QStringLiteral("https://example.org:8443/any/path?q=1"), QStringLiteral("https://example.org:8443/alliance/ab%20c")},
        {QStringLiteral("https://example.org"), QStringLiteral("https://example.org/alliance/ab%20c")},
        {QStringLiteral("http://127.0.0.1:9000"), QStringLiteral("http://127.0.0.1:9000/alliance/ab%20c")},
        {QStringLiteral("file:///x"), QStringLiteral("/alliance/ab%20c")},
        {QStringLiteral("https://"), QStringLiteral("/alliance/ab%20c")},
    };
    for (const auto &[base, link] : rows) EXPECT_EQ(buildCommunityCooperationLink(QStringLiteral(" ab c "), base), link) << base.toStdString();
    // A plain ".." would be resolved as a step up to the parent path, so its dots are encoded. In
    // the next check an unencoded "/" would split the segment and "#" would start a fragment.
    EXPECT_EQ(buildCommunityCooperationLink(QStringLiteral(".."), QStringLiteral("https://inkvale.app")),
              QStringLiteral("https://inkvale.app/alliance/%2E%2E"));
    EXPECT_EQ(buildCommunityCooperationLink(QStringLiteral("a/b#c"), QStringLiteral("file:///x")), QStringLiteral("/alliance/a%2Fb%23c"));
    EXPECT_EQ(buildCommunityCooperationLink(QStringLiteral("QDSY2345")), QStringLiteral("https://inkvale.app/alliance/QDSY2345"));
}

TEST(CommunityCooperationFormatTest, AmountsAndPercentagesReadRight) {
    // Amounts are whole hundredths, so 12345 reads as 123.45. Two decimals are kept even for zero,
    // and the minus sign follows the currency sign.
    EXPECT_EQ(communityCooperationAmount(12345), QStringLiteral("¥123.45"));
    EXPECT_EQ(communityCooperationAmount(0), QStringLiteral("¥0.00"));
    EXPECT_EQ(communityCooperationAmount(-150), QStringLiteral("¥-1.50"));
    // Percentages show at most one decimal and drop it when it is zero: 1.0 / 3 gives 33.3%, 0.125
    // gives 12.5%. The products 0.3 * 0.5 and 0.3 * 0.1 check that binary rounding noise does not
    // reach the text.
    const QList<std::pair<double, QString>> rows = {{0.3, "30%"},   {0.3 * 0.5, "15%"}, {0.3 * 0.1, "3%"}, {0.125, "12.5%"},
                                                    {0.07, "7%"},   {0, "0%"},          {1.0 / 3, "33.3%"}, {-0.05, "-5%"}};
    for (const auto &[rate, text] : rows) EXPECT_EQ(communityCooperationPercent(rate), text) << rate;
}

} // namespace
