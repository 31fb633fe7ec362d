/*
 * Drives the invite repository against a scripted loopback back end and checks what it sends, how
 * it reads odd answers and how it reports failures. A test obtains a repository from the fixture,
 * queues replies by method and path, awaits the returned task, then inspects the result and the
 * back end's request log. Queued replies are used up in order; without one, the fake answers from
 * state the test sets through invites(). Both that state and the log build up within a test, so
 * the order of calls matters. The clock moves when a test advances it, so time limits pass without
 * real waiting.
 */
#include "invite_test_support.h"
#include "shared_kit_test_support.h"

#include <QUrlQuery>

using namespace inkvale;
using namespace inkvale::test;

namespace {

using Reply = LoopbackHttpServer::Reply;

class InviteRepositoryTest : public InviteFixture {
protected:
    // Pins the interface language to English for the whole fixture, because the tests compare
    // message texts such as "Enter an invite code." word for word.
    LocaleScope locale{QStringLiteral("en")};
};

TEST_F(InviteRepositoryTest, StrictDecodingOfAnswers) {
    struct Case {
        const char *name;
        int status;
        QByteArray body;
        // Set when the answer must decode; when it is empty the call must throw, and the two
        // fields below describe the exception.
        std::optional<Json> decoded;
        QString failure;
        std::optional<QString> serverError;
    };
    // A success body that is not an object is wrapped under "raw", and an empty one becomes an
    // empty object, so callers get an object in each of these cases. For errors the text is the
    // trimmed message, then the error code, then "HTTP " with the status: a message of two spaces
    // counts as absent, so "bad" is used. The server's code is kept separately even when the
    // message supplies the text.
    const std::vector<Case> cases = {
        {"empty body", 200, "", Json::object(), {}, {}},
        {"array", 200, "[1,2]", Json{{"raw", Json::array({1, 2})}}, {}, {}},
        {"string", 201, "\"ok\"", Json{{"raw", "ok"}}, {}, {}},
        {"message before error", 409, R"({"error":"inviter_already_set","message":" Already linked. "})", {},
         QStringLiteral("Already linked."), QStringLiteral("inviter_already_set")},
        {"error alone", 409, R"({"error":"inviter_already_set"})", {}, QStringLiteral("inviter_already_set"),
         QStringLiteral("inviter_already_set")},
        {"blank message", 400, R"({"message":"  ","error":"bad"})", {}, QStringLiteral("bad"), QStringLiteral("bad")},
        {"neither", 503, R"({"detail":"x"})", {}, QStringLiteral("HTTP 503"), {}},
        {"empty error body", 500, "", {}, QStringLiteral("HTTP 500"), {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.decoded) {
            EXPECT_EQ(InkvaleInviteRepository::decodeStrict(c.status, c.body), *c.decoded);
            continue;
        }
        try {
            InkvaleInviteRepository::decodeStrict(c.status, c.body);
            // Reached when nothing was thrown. ADD_FAILURE records the failure without ending the
            // test, so the remaining cases still run.
            ADD_FAILURE() << "no failure";
        } catch (const InviteApiException &error) {
            EXPECT_EQ(error.message(), c.failure);
            EXPECT_EQ(error.serverError(), c.serverError);
            EXPECT_EQ(error.httpStatus(), c.status);
        }
    }
    // An HTML error page fails with the parser's error, not with the status.
    try {
        // Compare the "empty error body" case above: status 500 with no body gives "HTTP 500",
        // while a body that is present but is not JSON gives the parse error.
        InkvaleInviteRepository::decodeStrict(500, "<html>Bad gateway</html>");
        ADD_FAILURE() << "no failure";
    } catch (const InviteApiException &error) {
        EXPECT_FALSE(error.message().startsWith(QStringLiteral("HTTP")));
        EXPECT_TRUE(error.message().contains(QStringLiteral("parse"))) << error.message().toStdString();
    }
}

TEST_F(InviteRepositoryTest, InviteMeReadsTolerantlyAndSendsTheToken) {
    const QString token = tokenFor(QStringLiteral("u-me"));
    // Three answers for the three fetchInviteMe calls below, taken in this order. Each one bends a
    // different part of the expected shape.
    backEnd.script(QStringLiteral("GET"), QStringLiteral("/invite/me"),
                   {Reply::json(200, {{"code", "  ABCD23 "}, {"invitedCount", "3"}, {"inviter", {{"userId", "  "}, {"nickname", "X"}}}}),
                    Reply::json(200, {{"code", "ABCD23"}, {"status", "active"}, {"invitedCount", 2.9},
                                      {"inviteUrl", "https://x/r?invite=ABCD23"},
                                      {"inviter", {{"userId", "u-friend-0042"}, {"nickname", " "}, {"shortId", "moyu"}}}}),
                    Reply::json(200, {{"code", "  "}, {"status", "active"}})});
    // Tolerant reading: "  ABCD23 " is trimmed, the text "3" becomes the number 3, and a missing
    // status counts as disabled instead of active. An inviter whose userId is blank is dropped
    // altogether, even though it has a nickname.
    const InviteMeData first = blockingWait(repository()->fetchInviteMe(token));
    EXPECT_EQ(first.code, QStringLiteral("ABCD23"));
    EXPECT_EQ(first.status, InviteCodeStatus::disabled);
    EXPECT_EQ(first.invitedCount, 3);
    EXPECT_FALSE(first.inviter);
    EXPECT_FALSE(first.rewardSettlementStatus);
    EXPECT_EQ(backEnd.last(QStringLiteral("GET"), QStringLiteral("/invite/me")).bearer(), token);

    const InviteMeData second = blockingWait(repository()->fetchInviteMe(token));
    EXPECT_EQ(second.status, InviteCodeStatus::active);
    // A fractional count is cut, not rounded: 2.9 gives 2.
    EXPECT_EQ(second.invitedCount, 2);
    ASSERT_TRUE(second.inviter);
    // The display name passes over a blank nickname and takes the short id. With neither, as in
    // the next check, it is the first eight characters of the user id: "u-friend-0042" gives
    // "u-friend".
    EXPECT_EQ(second.inviter->displayName(), QStringLiteral("moyu"));
    EXPECT_EQ(InviterInfo{QStringLiteral("u-friend-0042")}.displayName(), QStringLiteral("u-friend"));

    // The code is the one field that cannot be defaulted: a blank one fails the call although the
    // status is 200 and the rest is well formed.
    const auto missing = inviteFailureOf(repository()->fetchInviteMe(token));
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->message(), QStringLiteral("Missing invite code in invite response."));
}

TEST_F(InviteRepositoryTest, SetInviterSendsItsBodyAndCarriesTheServerCode) {
    const QString token = tokenFor(QStringLiteral("u-me"));
    // This call must come first: it binds an inviter for this user, and the refusals further down
    // rest on that binding already being there.
    const InviteMeData bound = blockingWait(repository()->setInviter(token, QStringLiteral("frnd42")));
    ASSERT_TRUE(bound.inviter);
    EXPECT_EQ(bound.inviter->userId, QStringLiteral("u-friend-0042"));
    EXPECT_EQ(bound.code, QStringLiteral("MEME22"));
    EXPECT_FALSE(bound.inviteUrl);
    EXPECT_EQ(bound.rewardSettlementStatus, QStringLiteral("settled"));
    const FakeRequest sent = backEnd.last(QStringLiteral("PUT"), QStringLiteral("/invite/inviter"));
    // The identifier goes out as typed, in lower case, unlike validateInviteCode, which sends
    // upper case. With no source given, the body has no "source" key at all.
    EXPECT_EQ(*sent.json, (Json{{"identifier", "frnd42"}}));
    EXPECT_EQ(sent.header("Content-Type"), QByteArray("application/json"));

    // A refusal with a human message keeps the message as its text and the code as a field.
    backEnd.invites().humanMessages = true;
    const auto refused = inviteFailureOf(repository()->setInviter(token, QStringLiteral("FRND42"), QStringLiteral("deep_link")));
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->message(), QStringLiteral("You already have an inviter."));
    EXPECT_EQ(refused->serverError(), QStringLiteral("inviter_already_set"));
    EXPECT_EQ(refused->httpStatus(), 409);
    EXPECT_EQ(*backEnd.last(QStringLiteral("PUT"), QStringLiteral("/invite/inviter")).json,
              (Json{{"identifier", "FRND42"}, {"source", "deep_link"}}));

    backEnd.invites().humanMessages = false;
    // With no human message in the answer, the error code itself becomes the text. An empty source
    // string is treated like an omitted one and stays out of the body.
    const auto bare = inviteFailureOf(repository()->setInviter(token, QStringLiteral("FRND42"), QString()));
    ASSERT_TRUE(bare);
    EXPECT_EQ(bare->message(), QStringLiteral("inviter_already_set"));
    EXPECT_EQ(*backEnd.last(QStringLiteral("PUT"), QStringLiteral("/invite/inviter")).json, (Json{{"identifier", "FRND42"}}));

    // A 200 answer that names no inviter is a failure here, since the call's purpose was to set
    // one. fetchInviteMe accepts the same absence and leaves the inviter empty.
    backEnd.script(QStringLiteral("PUT"), QStringLiteral("/invite/inviter"), {Reply::json(200, {{"code", "MEME22"}})});
    const auto noInviter = inviteFailureOf(repository()->setInviter(token, QStringLiteral("FRND42")));
    ASSERT_TRUE(noInviter);
    EXPECT_EQ(noInviter->message(), QStringLiteral("Missing inviter in setInviter response."));
}

TEST_F(InviteRepositoryTest, ValidateNeverFails) {
    const auto repo = repository();
    // A blank code is judged locally. The empty request log proves it, and that check has to run
    // before the first real call adds an entry.
    const InviteCodeValidationResult empty = blockingWait(repo->validateInviteCode(QStringLiteral("  ")));
    EXPECT_EQ(empty, (InviteCodeValidationResult{false, QStringLiteral("Enter an invite code.")}));
    EXPECT_TRUE(backEnd.requests().isEmpty());

    // The code is trimmed and put in upper case before it is sent: " frnd42 " goes out as
    // "FRND42". The request carries no token.
    EXPECT_EQ(blockingWait(repo->validateInviteCode(QStringLiteral(" frnd42 "))), (InviteCodeValidationResult{true, {}}));
    const FakeRequest sent = backEnd.last(QStringLiteral("POST"), QStringLiteral("/invite/validate"));
    EXPECT_EQ(*sent.json, (Json{{"code", "FRND42"}}));
    EXPECT_FALSE(sent.header("Authorization"));

    struct Case {
        const char *name;
        Reply reply;
        InviteCodeValidationResult expected;
    };
    // Here the error code wins over the message, the reverse of decodeStrict. The text "true" does
    // not count as valid; a real boolean is needed. An answer that offers neither text, such as an
    // HTML page, yields the general sentence instead of an exception.
    const std::vector<Case> cases = {
        {"valid as text", Reply::json(200, {{"valid", "true"}}), {false, {}}},
        {"refused", Reply::json(200, {{"valid", false}, {"error", "invite_code_disabled"}}), {false, QStringLiteral("invite_code_disabled")}},
        {"error before message", Reply::json(422, {{"message", "Nope"}, {"error", "bad_code"}}), {false, QStringLiteral("bad_code")}},
        {"message alone", Reply::json(422, {{"message", "Nope"}}), {false, QStringLiteral("Nope")}},
        {"neither", Reply::text(502, "<html/>", "text/html"), {false, QStringLiteral("Couldn't check the invite code.")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        backEnd.script(QStringLiteral("POST"), QStringLiteral("/invite/validate"), {c.reply});
        EXPECT_EQ(blockingWait(repo->validateInviteCode(QStringLiteral("FRND42"))), c.expected);
    }
    // Nothing listens there: the connection is refused.
    InkvaleInviteRepository unreachable(std::make_shared<FixedInviteConfig>(QStringLiteral("http://127.0.0.1:1/api")), clock);
    // An invalid result alone would look like a refused code, so networkFailure tells the caller
    // that the code was not judged and may still be good.
    const InviteCodeValidationResult dropped = blockingWait(unreachable.validateInviteCode(QStringLiteral("FRND42")));
    EXPECT_FALSE(dropped.valid);
    EXPECT_TRUE(dropped.networkFailure) << "a refused connection judged nothing";
    EXPECT_TRUE(dropped.message && !dropped.message->isEmpty());
}

TEST_F(InviteRepositoryTest, ResolveRelationsShareCodeAndProbe) {
    const auto repo = repository();
    // A blank code gives the default, empty result without a request, as the still empty log
    // shows.
    EXPECT_EQ(blockingWait(repo->resolveInvite(QStringLiteral(" "))), InviteResolveData{});
    EXPECT_TRUE(backEnd.requests().isEmpty());

    // The id holds a slash, a space and a non-ASCII letter so that the path check below exercises
    // the encoding. "u-me" is listed and "u-friend-0042" is not, which separates the successful
    // share-code call from the "not_a_member" refusal.
    backEnd.invites().communities.append({QStringLiteral("CMTY88"), QStringLiteral("c/7 é"), QStringLiteral("Night Owls"),
                                          {QStringLiteral("u-me")}});
    const InviteResolveData community = blockingWait(repo->resolveInvite(QStringLiteral("cmty88")));
    EXPECT_EQ(community, (InviteResolveData{true, QStringLiteral("community"), QStringLiteral("c/7 é"), QStringLiteral("Night Owls")}));
    EXPECT_EQ(backEnd.last(QStringLiteral("GET"), QStringLiteral("/invite/resolve")).queryValues(QStringLiteral("code")),
              QStringList{QStringLiteral("CMTY88")});
    // Unlike validateInviteCode, resolving an unknown code throws, and the exception keeps the 404
    // for the caller.
    const auto unknown = inviteFailureOf(repo->resolveInvite(QStringLiteral("ZZZZ99")));
    ASSERT_TRUE(unknown);
    EXPECT_EQ(unknown->httpStatus(), 404);

    // The community id is one encoded segment.
    const QString token = tokenFor(QStringLiteral("u-me"));
    const CommunityShareCodeData share = blockingWait(repo->fetchCommunityShareCode(token, QStringLiteral("c/7 é")));
    EXPECT_EQ(share, (CommunityShareCodeData{QStringLiteral("CMTY88"), QStringLiteral("Night Owls")}));
    // The slash becomes %2F, the space %20 and "é" its two UTF-8 bytes, %C3%A9. An unencoded slash
    // would split the id into two path segments and address a different resource.
    EXPECT_EQ(backEnd.requests().constLast().apiPath, QStringLiteral("/community/c%2F7%20%C3%A9/share-code"));
    const auto notMember = inviteFailureOf(repo->fetchCommunityShareCode(tokenFor(QStringLiteral("u-friend-0042")), QStringLiteral("c/7 é")));
    ASSERT_TRUE(notMember);
    EXPECT_EQ(notMember->serverError(), QStringLiteral("not_a_member"));
    // The path is scripted in its encoded form, matching what the log holds in apiPath.
    backEnd.script(QStringLiteral("GET"), QStringLiteral("/community/c%2F7%20%C3%A9/share-code"), {Reply::json(200, {{"communityName", "x"}})});
    const auto noCode = inviteFailureOf(repo->fetchCommunityShareCode(token, QStringLiteral("c/7 é")));
    ASSERT_TRUE(noCode);
    EXPECT_EQ(noCode->message(), QStringLiteral("Missing share code in response."));

    // The key is the invited user and the value is the inviter, so this makes "u-me" the inviter
    // and gives the list one entry.
    backEnd.invites().inviters.insert(QStringLiteral("u-friend-0042"), QStringLiteral("u-me"));
    const InviteRelationsPageData page = blockingWait(repo->fetchInviteRelations(token, 1));
    ASSERT_EQ(page.items.size(), 1);
    EXPECT_EQ(page.items.at(0).inviteeDisplayName(), QStringLiteral("Mo Yu"));
    EXPECT_EQ(page.total, 1);
    const FakeRequest relations = backEnd.last(QStringLiteral("GET"), QStringLiteral("/invite/relations"));
    // The page size is not passed by the caller; the repository adds 20 itself.
    EXPECT_EQ(relations.queryItems, (QList<std::pair<QString, QString>>{{QStringLiteral("page"), QStringLiteral("1")},
                                                                        {QStringLiteral("pageSize"), QStringLiteral("20")}}));
    // One answer for each of the next three calls: a list mixing a bare number with a sparse item,
    // a list whose item lacks an id, and an object where the list should be.
    backEnd.script(QStringLiteral("GET"), QStringLiteral("/invite/relations"),
                   {Reply::json(200, {{"items", Json::array({7, {{"id", "r1"}, {"inviteeUserId", "abcdefghijk"}, {"createdAt", "soon"}}})}}),
                    Reply::json(200, {{"items", Json::array({{{"inviteeUserId", "x"}}})}}),
                    Reply::json(200, {{"items", {{"id", "r1"}}}})});
    // The stray 7 is skipped, leaving one item. Missing paging fields fall back to the request,
    // page 3 of size 20. The unreadable date "soon" becomes the epoch, and the absent statuses
    // become "pending" and "unknown".
    const InviteRelationsPageData odd = blockingWait(repo->fetchInviteRelations(token, 3));
    ASSERT_EQ(odd.items.size(), 1);
    EXPECT_EQ(odd.page, 3);
    EXPECT_EQ(odd.pageSize, 20);
    EXPECT_EQ(odd.items.at(0).createdAt.toMSecsSinceEpoch(), 0);
    EXPECT_EQ(odd.items.at(0).status, QStringLiteral("pending"));
    EXPECT_EQ(odd.items.at(0).inviteeAccountStatus, QStringLiteral("unknown"));
    EXPECT_EQ(odd.items.at(0).inviteeDisplayName(), QStringLiteral("abcdefgh"));
    // An object without an id is not skipped like the bare number: it fails the whole page.
    EXPECT_EQ(inviteFailureOf(repo->fetchInviteRelations(token, 1))->message(),
              QStringLiteral("Missing relation id in invite relation item."));
    EXPECT_EQ(inviteFailureOf(repo->fetchInviteRelations(token, 1))->message(), QStringLiteral("Missing invite relations list."));

    backEnd.invites().probeCandidates.insert(QStringLiteral("P60"), QStringLiteral(" FRND42 "));
    // The candidate is trimmed on arrival, " FRND42 " to "FRND42". A key without a candidate gives
    // no value rather than an error.
    EXPECT_EQ(blockingWait(repo->probeFirstLaunch(QStringLiteral("P60"))), QStringLiteral("FRND42"));
    EXPECT_EQ(blockingWait(repo->probeFirstLaunch(QStringLiteral("X1"))), std::nullopt);
    // The probe ignores a candidate carried by a 500 answer, and a 200 answer that is not JSON
    // also counts as no candidate. Neither case throws.
    backEnd.script(QStringLiteral("POST"), QStringLiteral("/attribution/first-launch"),
                   {Reply::json(500, {{"candidateCode", "FRND42"}}), Reply::text(200, "oops")});
    EXPECT_EQ(blockingWait(repo->probeFirstLaunch(QStringLiteral("P60"))), std::nullopt);
    EXPECT_EQ(blockingWait(repo->probeFirstLaunch(QStringLiteral("P60"))), std::nullopt);
}

TEST_F(InviteRepositoryTest, RewardCalls) {
    const auto repo = repository();
    const QString token = tokenFor(QStringLiteral("u-me"));
    // Amounts mix numbers and numeric texts, and "bogus" holds a number where an object of amounts
    // is expected.
    backEnd.invites().rewardPolicy = {{"enabled", true},
                                      {"events", {{"register", {{"inviterAmount", 10}, {"inviterCap", "100"}}},
                                                  {"bogus", 5},
                                                  {"first_publish", {{"inviteeAmount", "2.5"}}}}}};
    const InviteRewardPolicy policy = blockingWait(repo->fetchRewardPolicy());
    EXPECT_TRUE(policy.enabled);
    // "bogus" is dropped, leaving two rules, with "register" ahead of "first_publish"; the index
    // checks below depend on that order. In the first rule the absent invitee amount reads as 0
    // and the cap "100" as 100.
    ASSERT_EQ(policy.events.size(), 2);
    EXPECT_EQ(policy.events.at(0).first, QStringLiteral("register"));
    EXPECT_EQ(policy.events.at(0).second, (InviteRewardEventRule{10, 0, 100}));
    EXPECT_EQ(policy.events.at(1).second.inviteeAmount, 2.5);
    EXPECT_EQ(policy.registerCap(), 100);
    EXPECT_TRUE(policy.hasAnyReward());
    EXPECT_FALSE(backEnd.last(QStringLiteral("GET"), QStringLiteral("/invite/reward-policy")).header("Authorization"));
    // The text "true" does not enable the policy. An event whose amount is zero is still kept, as
    // a rule of zeros.
    EXPECT_EQ(InviteRewardPolicy::fromJson(Json{{"enabled", "true"}, {"events", {{"register", {{"inviterAmount", 0}}}}}}),
              (InviteRewardPolicy{false, {{QStringLiteral("register"), {}}}}));

    // The progress answer embeds the policy set above, and it must decode to the same value as the
    // separate call did.
    EXPECT_EQ(blockingWait(repo->fetchRewardProgress(token)).rewardPolicy, policy);
    backEnd.script(QStringLiteral("GET"), QStringLiteral("/invite/reward-progress"), {Reply::json(200, {{"progress", 3}})});
    // Progress is required to be structured: a bare number in its place fails the call.
    EXPECT_TRUE(inviteFailureOf(repo->fetchRewardProgress(token)));

    EXPECT_EQ(blockingWait(repo->fetchRewardSummary(token)), std::nullopt);
    backEnd.invites().rewardSummary = {{"credits", {{"earned", "12.5"}}}};
    // The earned amount is read from inside "credits", as text or number, and the missing amounts
    // become 0.
    EXPECT_EQ(blockingWait(repo->fetchRewardSummary(token)), (InviteRewardSummary{12.5, 0, 0}));
    backEnd.script(QStringLiteral("GET"), QStringLiteral("/invite/reward-summary"), {Reply::text(500, "down")});
    // A server failure gives the same empty result as having no summary, so a caller cannot tell
    // the two apart from this value.
    EXPECT_EQ(blockingWait(repo->fetchRewardSummary(token)), std::nullopt);

    EXPECT_EQ(blockingWait(repo->retryInviteRewardSettlement(token)), QStringLiteral("settled"));
    // The request has no parameters but still sends an empty JSON object as its body.
    EXPECT_EQ(backEnd.last(QStringLiteral("POST"), QStringLiteral("/invite/reward-settle")).body, QByteArray("{}"));
    // A settlement of the wrong type and one without a status both read as "pending", so an
    // unclear answer is not taken for a finished settlement.
    backEnd.script(QStringLiteral("POST"), QStringLiteral("/invite/reward-settle"),
                   {Reply::json(200, {{"rewardSettlement", 3}}), Reply::json(200, {{"rewardSettlement", Json::object()}})});
    EXPECT_EQ(blockingWait(repo->retryInviteRewardSettlement(token)), QStringLiteral("pending"));
    EXPECT_EQ(blockingWait(repo->retryInviteRewardSettlement(token)), QStringLiteral("pending"));
}

// A stalled server never holds a call for ever, and the calls that never fail give their
// empty answer.
TEST_F(InviteRepositoryTest, HungAnswersTimeOut) {
    const auto repo = repository();
    const QString token = tokenFor(QStringLiteral("u-me"));
    backEnd.script(QStringLiteral("GET"), QStringLiteral("/invite/me"), {Reply::noAnswer()});
    backEnd.script(QStringLiteral("POST"), QStringLiteral("/invite/validate"), {Reply::noAnswer()});
    backEnd.script(QStringLiteral("POST"), QStringLiteral("/attribution/first-launch"), {Reply::noAnswer()});
    auto me = startTask(repo->fetchInviteMe(token));
    auto validation = startTask(repo->validateInviteCode(QStringLiteral("FRND42")));
    auto probe = startTask(repo->probeFirstLaunch(QStringLiteral("P60")));
    // All three requests must have reached the server before the clock moves, so that the advance
    // applies to calls that are really waiting.
    ASSERT_TRUE(waitUntil([&] { return backEnd.requests().size() == 3; }));
    // One millisecond short of the limit nothing may have ended. The wait below, whose condition
    // is never true, allows 50 ms of real time for a premature timeout to show itself.
    clock->advance(InkvaleInviteRepository::defaultTimeoutMs - 1);
    waitUntil([] { return false; }, 50);
    EXPECT_FALSE(me->done);
    // This last millisecond lands exactly on the limit, which must be enough to end all three
    // calls.
    clock->advance(1);
    ASSERT_TRUE(waitUntil([&] { return me->done && validation->done && probe->done; }));
    ASSERT_TRUE(me->error);
    try {
        // The task stores its failure as an exception pointer, so it has to be rethrown to read
        // the code.
        std::rethrow_exception(me->error);
    } catch (const InviteApiException &error) {
        EXPECT_EQ(error.code(), QStringLiteral("network_timeout"));
    }
    // These two calls end with a value, not an exception: validation reports a network failure and
    // the probe reports no candidate.
    EXPECT_FALSE(validation->value->valid);
    EXPECT_TRUE(validation->value->networkFailure);
    EXPECT_EQ(*probe->value, std::nullopt);
    EXPECT_EQ(backEnd.requests().size(), 3) << "no retries";
}

// The network failures' texts reach the screen as they are, so they follow the language.
TEST(InviteApiExceptionTest, NetworkFailuresSpeakTheInterfaceLanguage) {
    const struct {
        const char *locale;
        const char *timeout;
        const char *unavailable;
    } cases[] = {
        {"en", "The request timed out. Check your connection and try again.",
         "No connection to the server. Check your network and try again."},
        {"zh", "请求超时，请检查网络后重试。", "网络不可用，请检查连接后重试。"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.locale);
        // Declared inside the loop so that each row gets its own scope, and the exceptions are
        // created while that language is in force.
        LocaleScope locale{QString::fromUtf8(c.locale)};
        EXPECT_EQ(InviteApiException::networkTimeout().message(), QString::fromUtf8(c.timeout));
        EXPECT_EQ(InviteApiException::networkUnavailable().message(), QString::fromUtf8(c.unavailable));
    }
}

// A call still waiting when the application closes leaves its time limit behind; when that
// limit passes later, nothing is touched.
TEST_F(InviteRepositoryTest, ATimeLimitOutlivingTheRepositoryTouchesNothing) {
    auto repo = repository();
    backEnd.script(QStringLiteral("GET"), QStringLiteral("/invite/me"), {Reply::noAnswer()});
    auto me = startTask(repo->fetchInviteMe(tokenFor(QStringLiteral("u-me"))));
    ASSERT_TRUE(waitUntil([&] { return backEnd.requests().size() == 1; }));
    // The order matters: the request is already in flight and its limit has not yet passed when
    // this handle is let go.
    repo.reset();
    // The pause lets the effects of the release settle before the abandoned limit passes; the
    // second pause gives any late handler time to run.
    waitUntil([] { return false; }, 50);
    clock->advance(InkvaleInviteRepository::defaultTimeoutMs);
    waitUntil([] { return false; }, 50);
    // The task may stay unfinished or end with an error; both are accepted. Only finishing without
    // an error would be wrong.
    EXPECT_FALSE(me->done && !me->error) << "a call cut off by closing never answers as a success";
}

TEST_F(InviteRepositoryTest, TokenStaysOffPlainHttpAndRedirects) {
    const QString token = tokenFor(QStringLiteral("u-me"));
    // "localhost" is a name, not a loopback address: plain http to it gets no token.
    const QString byName = QStringLiteral("http://localhost:%1/api/inkvale").arg(backEnd.port());
    InkvaleInviteRepository plain(std::make_shared<FixedInviteConfig>(byName), clock);
    // The request is still sent, just without the token. The log therefore holds one entry, and
    // that entry has no Authorization header.
    EXPECT_TRUE(inviteFailureOf(plain.fetchInviteMe(token)));
    ASSERT_EQ(backEnd.requests().size(), 1);
    EXPECT_FALSE(backEnd.requests().constLast().header("Authorization"));

    backEnd.script(QStringLiteral("GET"), QStringLiteral("/invite/me"),
                   {Reply{302, "<html>moved</html>", "text/html", {{"Location", (backEnd.baseUrl() + "/elsewhere").toUtf8()}}}});
    // The redirect is reported as a failure and not followed, so the token does not travel to the
    // new address. The text is the status although the body is HTML, unlike the 500 page in
    // StrictDecodingOfAnswers, which yields a parse error.
    const auto moved = inviteFailureOf(repository()->fetchInviteMe(token));
    ASSERT_TRUE(moved);
    EXPECT_EQ(moved->message(), QStringLiteral("HTTP 302"));
    EXPECT_TRUE(backEnd.requests(QStringLiteral("GET"), QStringLiteral("/elsewhere")).isEmpty());

    // Cleared so that the final empty-log check speaks for the unconfigured repository alone.
    backEnd.clearLog();
    InkvaleInviteRepository unconfigured(std::make_shared<FixedInviteConfig>(std::nullopt), clock);
    const auto none = inviteFailureOf(unconfigured.fetchInviteMe(token));
    ASSERT_TRUE(none);
    EXPECT_EQ(none->code(), QStringLiteral("backend_not_configured"));
    // fetchRewardSummary turns even a missing configuration into an empty result, while
    // fetchInviteMe reports it by its code.
    EXPECT_EQ(blockingWait(unconfigured.fetchRewardSummary(token)), std::nullopt);
    EXPECT_TRUE(backEnd.requests().isEmpty());
}

TEST_F(InviteRepositoryTest, TargetContextJson) {
    // Both values are trimmed. A code that is blank after trimming and a title that is absent
    // leave their keys out, instead of writing empty strings or nulls.
    EXPECT_EQ(InviteTargetContext::community(QStringLiteral(" CMTY88 "), QStringLiteral(" Owls ")).toJson(),
              (Json{{"targetType", "community"}, {"targetCode", "CMTY88"}, {"targetTitle", "Owls"}}));
    EXPECT_EQ(InviteTargetContext::community(QStringLiteral("  "), std::nullopt).toJson(), (Json{{"targetType", "community"}}));
}

} // namespace
