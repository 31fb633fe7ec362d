/*
 * Runs the growth repository against a scripted loopback back end and checks whether an answer
 * becomes a record, no value, or an exception with an exact message. A test scripts the reply to a
 * GET path, runs the fetch coroutine to its end and then compares the result or the request log.
 * Paths without a script are answered from the demo data seeded in SetUp, so expected values such
 * as level 7 come from there. The last test needs no server: it checks the progress arithmetic,
 * the text helpers and the process-wide repository slot.
 */
#include "features/growth/application/growth_providers.h"
#include "features/growth/data/inkvale_growth_repository.h"
#include "features/social_core/data/inkvale_social_client.h"

#include "session_fixture.h"

#include <gtest/gtest.h>

using namespace inkvale;
using Reply = test::LoopbackHttpServer::Reply;

namespace {

// The numbers agree with one another: 1240 - 1100 = 140 into the level and 1400 - 1240 = 160 to
// go. A case changes one key of this body, so its outcome can be put down to that key.
Json validSummary() {
    return Json{{"enabled", true},           {"level", 7},          {"levelTitleKey", "growth.level.7"},
                {"xpTotal", 1240},           {"currentLevelXpTotal", 1100}, {"nextLevelXpTotal", 1400},
                {"xpIntoLevel", 140},        {"xpToNextLevel", 160},  {"recentSevenDaysXp", 85},
                {"updatedAt", "2026-12-01T08:00:00Z"}};
}

// A row that parses as it stands. The caller picks the id, so a failure about another row in the
// same list is not this row's doing.
Json validEntry(const char *id) {
    return Json{{"id", id}, {"eventType", "daily_writing"}, {"xpDelta", 10}, {"occurredAt", "2026-12-01T08:00:00Z"},
                {"descriptionKey", "growth.event.daily_writing"}, {"reversed", false}};
}

// The real growth repository over the real back-end client and session, against the fake
// back end. Reads retry after 1 ms.
class GrowthRepositoryTest : public test::SessionFixture {
protected:
    // The base set-up comes first, because the growth data is seeded with the back end's accounts.
    void SetUp() override {
        SessionFixture::SetUp();
        backEnd.growth().seedDemo(backEnd.accounts());
    }
    // Runs the task to its end and returns the message of an AppException, or the marker "no
    // failure". The value of a successful task is dropped. The argument is evaluated before the
    // try is entered, so only a failure carried by the task is caught, not one thrown while the
    // task is created. Other exception types pass through and fail the test.
    template <typename T> std::string failureOf(QCoro::Task<T> task) {
        try {
            run(std::move(task));
        } catch (const AppException &error) {
            return error.message().toStdString();
        }
        return "no failure";
    }
    // Scripts a single reply for a GET on the path. A test that expects several attempts has to
    // script a list of replies itself.
    void answer(const char *path, const Json &body, int status = 200) {
        backEnd.script(QStringLiteral("GET"), QLatin1String(path), {Reply::json(status, body)});
    }

    // These initializers run while the fixture is constructed, after the base class's members and
    // before SetUp. The short retry delay keeps the test with repeated 500s quick.
    std::shared_ptr<InkvaleSocialClient> client =
        std::make_shared<InkvaleSocialClient>(config, session, tokens, InkvaleSocialClientOptions{AppClock::system(), 15000, 1});
    // Built from client, so it must stay declared after it: members are initialized in declaration
    // order.
    std::shared_ptr<InkvaleGrowthRepository> repository = growthRepositoryFromClient(client);
};

// The outcome of a case is reduced to one string: "none" for an empty optional, "ok" for a record,
// or the message of a GrowthFormatException. An exception of another type is not caught here and
// fails the test.
TEST_F(GrowthRepositoryTest, BadAnswersEndInTheirOwnStateNeverInACrashOrAGuess) {
    signInWriter();
    struct Case {
        const char *name;
        const char *path;
        Json body;
        // "none", "ok" or the failure's message.
        const char *expected;
    };
    // Works on a fresh copy of the valid body, so no case sees another's change. A discarded value
    // means "remove the key"; null could not serve as that marker, since it is a JSON value in its
    // own right.
    const auto summaryWith = [](const char *key, Json value) {
        Json body = validSummary();
        if (value.is_discarded()) body.erase(key);
        else body[key] = std::move(value);
        return body;
    };
    // Only a marker for summaryWith; it never ends up in a body.
    const Json drop = Json(Json::value_t::discarded);
    // Only a JSON true switches a feature on: false, a missing key and the text "true" all give
    // none. Levels 0, 21 and 22 are out of range, and 5.0 is refused although it is whole, because
    // it is a floating-point number in JSON. 18446744073709551615 is 2^64 - 1, too big for a
    // signed 64-bit integer. A total may not be negative, but the seven-day sum may, as reversals
    // can outweigh gains. One bad row fails the whole ledger page, while a cursor of the wrong
    // type does not.
    const QList<Case> cases = {
        {"switched off", "/growth/me", summaryWith("enabled", false), "none"},
        {"enabled missing", "/growth/me", summaryWith("enabled", drop), "none"},
        {"enabled as text", "/growth/me", summaryWith("enabled", "true"), "none"},
        {"level 0", "/growth/me", summaryWith("level", 0), "Invalid level"},
        {"level 21", "/growth/me", summaryWith("level", 21), "Invalid level"},
        {"level 5.0", "/growth/me", summaryWith("level", 5.0), "Invalid growth API integer: level"},
        {"level 1e20", "/growth/me", summaryWith("level", 1e20), "Invalid growth API integer: level"},
        {"level past 2^63", "/growth/me", summaryWith("level", std::uint64_t(18446744073709551615ULL)), "Invalid growth API integer: level"},
        {"negative total", "/growth/me", summaryWith("xpTotal", -1), "Invalid growth API integer: xpTotal"},
        {"negative week", "/growth/me", summaryWith("recentSevenDaysXp", -40), "ok"},
        {"progress as text", "/growth/me", summaryWith("xpToNextLevel", "12"), "Invalid XP progress"},
        {"blank update time", "/growth/me", summaryWith("updatedAt", "   "), "Invalid growth API string: updatedAt"},
        {"a list for an object", "/growth/me", Json::array({1, 2}), "none"},
        {"cursor a number", "/growth/me/ledger", Json{{"items", Json::array({validEntry("a")})}, {"nextCursor", 17}}, "ok"},
        {"items an object", "/growth/me/ledger", Json{{"items", Json::object()}}, "Invalid growth ledger"},
        {"a string row", "/growth/me/ledger", Json{{"items", Json::array({"row"})}}, "Invalid growth ledger row"},
        {"a row without id", "/growth/me/ledger", Json{{"items", Json::array({validEntry("a"), Json{{"xpDelta", 1}}})}},
         "Invalid growth API string: id"},
        {"rules off", "/growth/rules", Json{{"enabled", false}, {"rules", Json::array()}}, "none"},
        {"rules not a list", "/growth/rules", Json{{"enabled", true}, {"rules", "x"}}, "Invalid XP rules"},
        {"a rule not an object", "/growth/rules", Json{{"enabled", true}, {"rules", Json::array({3})}}, "Invalid XP rule item"},
        {"a rule of 2.5 XP", "/growth/rules",
         Json{{"enabled", true}, {"rules", Json::array({Json{{"ruleId", "r"}, {"descriptionKey", "k"}, {"xp", 2.5}}})}},
         "Invalid growth API integer: xp"},
        {"public level 22", "/growth/users/u-1002/summary",
         Json{{"enabled", true}, {"level", 22}, {"userId", "u-1002"}, {"levelTitleKey", "k"}}, "Invalid public level"},
        {"public without user id", "/growth/users/u-1002/summary",
         Json{{"enabled", true}, {"level", 3}, {"levelTitleKey", "k"}}, "Invalid growth API string: userId"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        answer(c.path, c.body);
        std::string outcome;
        try {
            // The path decides which fetch runs. The last branch stands for the public summary,
            // and its id must be the one in the scripted path, or the request would miss the
            // script.
            const QString path = QLatin1String(c.path);
            bool none = false;
            if (path == QLatin1String("/growth/me")) none = !run(repository->fetchMe());
            else if (path == QLatin1String("/growth/me/ledger")) none = !run(repository->fetchLedger(std::nullopt));
            else if (path == QLatin1String("/growth/rules")) none = !run(repository->fetchRules());
            else none = !run(repository->fetchPublicSummary(QStringLiteral("u-1002")));
            // Only the presence of a record counts here; field values are checked in the next
            // test.
            outcome = none ? "none" : "ok";
        } catch (const GrowthFormatException &error) {
            outcome = error.message().toStdString();
        }
        EXPECT_EQ(outcome, c.expected);
    }
}

TEST_F(GrowthRepositoryTest, RecordsKeepWhatTheServerSent) {
    signInWriter();
    // Nothing is scripted yet, so this is the seeded summary of the signed-in writer.
    const std::optional<GrowthSummary> me = run(repository->fetchMe());
    ASSERT_TRUE(me);
    EXPECT_EQ(me->level, 7);
    EXPECT_EQ(me->levelTitleKey, QStringLiteral("growth.level.7"));
    EXPECT_EQ(me->xpIntoLevel, 140);
    EXPECT_EQ(me->nextLevelXpTotal, 1400);

    // Without both "next" keys the summary is still valid and means the top level, where progress
    // counts as full.
    Json top = validSummary();
    top.erase("nextLevelXpTotal");
    top.erase("xpToNextLevel");
    answer("/growth/me", top);
    const std::optional<GrowthSummary> atTop = run(repository->fetchMe());
    ASSERT_TRUE(atTop);
    EXPECT_TRUE(atTop->isTopLevel());
    EXPECT_DOUBLE_EQ(atTop->levelProgress(), 1.0);

    // The text "true" is not a JSON true, so the row must come out as not reversed, while the
    // negative amount is kept as sent.
    Json entry = validEntry("e1");
    entry["reversed"] = "true";
    entry["xpDelta"] = -30;
    answer("/growth/me/ledger", Json{{"items", Json::array({entry})}, {"nextCursor", ""}});
    const std::optional<GrowthLedgerPage> page = run(repository->fetchLedger(std::nullopt));
    ASSERT_TRUE(page);
    EXPECT_EQ(page->items.at(0).xpDelta, -30);
    EXPECT_FALSE(page->items.at(0).reversed);
    // The empty cursor is kept as an empty string. An unset optional would not compare equal to
    // it, so this also proves that the cursor is present.
    EXPECT_EQ(page->nextCursor, QString());

    // Optional fields are lenient: in rule a the limit sent as text is treated as absent, and the
    // missing "enabled" key means off. Rule b shows that 0 XP is a valid amount.
    answer("/growth/rules", Json{{"enabled", true},
                                 {"rules", Json::array({Json{{"ruleId", "a"}, {"descriptionKey", "k"}, {"xp", 3}, {"maxPerUtcDay", "3"}},
                                                        Json{{"ruleId", "b"}, {"descriptionKey", "k"}, {"xp", 0}, {"maxPerUtcDay", 1}, {"enabled", true}}})}});
    const std::optional<QList<GrowthRule>> rules = run(repository->fetchRules());
    ASSERT_TRUE(rules);
    ASSERT_EQ(rules->size(), 2);
    EXPECT_FALSE(rules->at(0).maxPerUtcDay);
    EXPECT_FALSE(rules->at(0).enabled);
    EXPECT_EQ(rules->at(1).maxPerUtcDay, 1);
    EXPECT_TRUE(rules->at(1).enabled);
}

TEST_F(GrowthRepositoryTest, RequestsCarryWhatTheServerNeedsAndNothingElse) {
    // Signed out: the summary and the ledger fail in the client, before any request.
    EXPECT_NE(failureOf(repository->fetchMe()), "no failure");
    EXPECT_NE(failureOf(repository->fetchLedger(std::nullopt)), "no failure");
    EXPECT_TRUE(backEnd.requests(QStringLiteral("GET"), QStringLiteral("/growth/me")).isEmpty());
    EXPECT_TRUE(backEnd.requests(QStringLiteral("GET"), QStringLiteral("/growth/me/ledger")).isEmpty());
    // Rules and public levels need nobody signed in.
    EXPECT_TRUE(run(repository->fetchRules()));

    signInWriter();
    // An empty cursor is treated like none: the query carries the limit alone, not "cursor=".
    run(repository->fetchLedger(QString()));
    EXPECT_EQ(backEnd.last(QStringLiteral("GET"), QStringLiteral("/growth/me/ledger")).queryItems,
              (QList<std::pair<QString, QString>>{{"limit", "20"}}));
    const std::optional<GrowthLedgerPage> first = run(repository->fetchLedger(std::nullopt));
    // Both parts are needed, since the cursor is dereferenced below; the seeded ledger must
    // therefore stay longer than one page.
    ASSERT_TRUE(first && first->nextCursor);
    const std::optional<GrowthLedgerPage> second = run(repository->fetchLedger(first->nextCursor));
    // The cursor goes back exactly as received. The list comparison also fixes the order and rules
    // out extra parameters.
    EXPECT_EQ(backEnd.last(QStringLiteral("GET"), QStringLiteral("/growth/me/ledger")).queryItems,
              (QList<std::pair<QString, QString>>{{"limit", "20"}, {"cursor", *first->nextCursor}}));
    ASSERT_TRUE(second);
    // A different first id shows that the cursor moved the page on instead of repeating it.
    EXPECT_NE(second->items.first().id, first->items.first().id);

    // Blank ids never leave; an id with a slash stays one segment; "." and ".." are refused.
    backEnd.clearLog();
    EXPECT_FALSE(run(repository->fetchPublicSummary(QStringLiteral("  "))));
    EXPECT_TRUE(backEnd.requests().isEmpty());
    EXPECT_FALSE(run(repository->fetchPublicSummary(QStringLiteral("a/b"))));
    ASSERT_EQ(backEnd.requests().size(), 1);
    // A raw slash would split the id into two segments and address another route.
    EXPECT_EQ(backEnd.requests().first().apiPath, QStringLiteral("/growth/users/a%2Fb/summary"));
    // Dot segments are resolved away in URLs: "/growth/users/../summary" would become
    // "/growth/summary". Unlike a blank id, which gives no value, these end in an exception, and
    // the request count stays at 1.
    for (const char *id : {".", ".."}) {
        EXPECT_NE(failureOf(repository->fetchPublicSummary(QLatin1String(id))), "no failure") << id;
    }
    EXPECT_EQ(backEnd.requests().size(), 1);
}

// A 404 means "nothing there" and gives an empty optional, while a 500 must reach the caller as an
// exception.
TEST_F(GrowthRepositoryTest, NotFoundIsNoneAndServerFailuresAreRetriedByTheClientOnly) {
    signInWriter();
    for (const char *path : {"/growth/me", "/growth/me/ledger", "/growth/rules"}) {
        answer(path, Json{{"error", "not_found"}}, 404);
    }
    EXPECT_FALSE(run(repository->fetchMe()));
    EXPECT_FALSE(run(repository->fetchLedger(std::nullopt)));
    EXPECT_FALSE(run(repository->fetchRules()));
    // This path has no scripted reply, so the answer for an unknown id comes from the fake back
    // end itself.
    EXPECT_FALSE(run(repository->fetchPublicSummary(QStringLiteral("nobody"))));

    // Drops the earlier 404 request for the rules, which would otherwise be counted below.
    backEnd.clearLog();
    // One reply for each expected attempt: the first request and two retries.
    backEnd.script(QStringLiteral("GET"), QStringLiteral("/growth/rules"),
                   {Reply::json(500, Json{{"error", "boom"}}), Reply::json(500, Json{{"error", "boom"}}),
                    Reply::json(500, Json{{"error", "boom"}})});
    // Caught by its own type rather than through failureOf, because the status code is what
    // matters.
    try {
        run(repository->fetchRules());
        ADD_FAILURE() << "a 500 was taken for an answer";
    } catch (const SocialApiException &error) {
        EXPECT_EQ(error.statusCode(), 500);
    }
    // Exactly three requests show that the repository adds no retries of its own; with one more
    // round on top there would be six.
    EXPECT_EQ(backEnd.requests(QStringLiteral("GET"), QStringLiteral("/growth/rules")).size(), 3);
}

TEST_F(GrowthRepositoryTest, HostileAnswersMeetTheClientsLimits) {
    signInWriter();
    // 100,000 nested arrays, then 20 MiB of text.
    QByteArray deep(100000, '[');
    // The closing brackets make this well-formed JSON. A plain list gives "none" in the table
    // above, so a failure here comes from the depth and not from the shape.
    deep += QByteArray(100000, ']');
    backEnd.script(QStringLiteral("GET"), QStringLiteral("/growth/me"), {Reply::text(200, deep, "application/json")});
    EXPECT_NE(failureOf(repository->fetchMe()), "no failure");
    // 20 * 1024 * 1024 is 20,971,520 bytes for the title alone. Only the fact of a failure is
    // checked, not its message.
    QByteArray huge = "{\"enabled\":true,\"levelTitleKey\":\"" + QByteArray(20 * 1024 * 1024, 'a') + "\"}";
    backEnd.script(QStringLiteral("GET"), QStringLiteral("/growth/me"), {Reply::text(200, huge, "application/json")});
    EXPECT_NE(failureOf(repository->fetchMe()), "no failure");
}

TEST(GrowthRulesTest, ProgressSignedXpFailureLineAndTheRepositorySlot) {
    // Sets just the three inputs of levelProgress and leaves the other fields at their defaults.
    const auto progress = [](qint64 current, std::optional<qint64> next, qint64 into) {
        GrowthSummary summary;
        summary.currentLevelXpTotal = current;
        summary.nextLevelXpTotal = next;
        summary.xpIntoLevel = into;
        return summary.levelProgress();
    };
    // A level of zero width gives 0 instead of a division by zero.
    EXPECT_DOUBLE_EQ(progress(100, 100, 0), 0.0);
    // 80 / (150 - 100) would be 1.6, so the result is capped at 1.
    EXPECT_DOUBLE_EQ(progress(100, 150, 80), 1.0);
    // 50 / (300 - 100) = 0.25.
    EXPECT_DOUBLE_EQ(progress(100, 300, 50), 0.25);
    EXPECT_DOUBLE_EQ(progress(100, std::nullopt, 0), 1.0);

    EXPECT_EQ(growthSignedXp(12), QStringLiteral("+12 XP"));
    // Zero takes no sign; the plus is for gains only.
    EXPECT_EQ(growthSignedXp(0), QStringLiteral("0 XP"));
    EXPECT_EQ(growthSignedXp(-5), QStringLiteral("-5 XP"));

    // Stack lines are trimmed, blank ones are skipped and the first six are kept, so of the eight
    // frames #7 and #8 are dropped. Joining with " | " keeps the report on one line.
    const QString line = formatGrowthFailure(QStringLiteral("page.summary"), QStringLiteral("GrowthFormatException"),
                                             QStringLiteral("Invalid level"),
                                             QStringLiteral("#1 a\n\n  #2 b  \n#3 c\n#4 d\n   \n#5 e\n#6 f\n#7 g\n#8 h\n"));
    EXPECT_EQ(line, QStringLiteral("stage=page.summary type=GrowthFormatException error=Invalid level | #1 a | #2 b | #3 c | #4 d | #5 e | #6 f"));
    EXPECT_EQ(line.count(QStringLiteral(" | ")), 6);
    // This overload takes the type name and message from the exception itself. Only the start is
    // compared, so the test does not depend on what may follow the message.
    const QString thrown = formatGrowthFailure(QStringLiteral("section.rules"),
                                               std::make_exception_ptr(GrowthFormatException(QStringLiteral("Invalid XP rules"))));
    EXPECT_TRUE(thrown.startsWith(QStringLiteral("stage=section.rules type=GrowthFormatException error=Invalid XP rules")))
        << thrown.toStdString();

    // The slot outlives a single test, so it is emptied first, whatever ran before.
    resetGrowthRepositoryForTest();
    // An empty slot is an error, not a cue to create a default repository.
    try {
        growthRepositoryProvider();
        ADD_FAILURE() << "a repository came from nowhere";
    } catch (const StateError &error) {
        EXPECT_EQ(error.message(), QStringLiteral("GrowthRepository must be provided"));
    }
    // The getter is an empty placeholder: nothing is fetched, and only the identity of the pointer
    // is compared.
    const auto installed = std::make_shared<InkvaleGrowthRepository>(GrowthGetJson{});
    installGrowthRepository(installed);
    EXPECT_EQ(growthRepositoryProvider(), installed);
    // Leaves the slot empty for the tests that follow in this process.
    resetGrowthRepositoryForTest();
}

} // namespace
