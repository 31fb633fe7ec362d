/*
 * Runs the calls repositories' coroutines to completion and judges them by the fake server's
 * request log, the values returned and the errors raised. Operations are kept as functions in
 * tables, so each coroutine starts after the log is cleared; helpers then run it, catch its
 * failure and turn the logged request into one line of text. Failures pass through normalizeError
 * before their code, message, status and wait are compared. Both repositories share one client and
 * session, so signing in changes the viewer for both, and a write made early in a test is seen by
 * its later steps.
 */
#include "features/call_for_works/data/inkvale_call_admin_repository.h"
#include "features/call_for_works/data/inkvale_call_repository.h"
#include "features/social_core/domain/server_error_codes.h"
#include "features/social_core/domain/social_error_normalizer.h"
#include "shared/data/path_segment.h"

#include "session_fixture.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace inkvale;
using Reply = test::FakeBackEnd::Reply;

namespace {

// The two calls repositories over the real back-end client and session, against the fake back
// end with its demo calls. Reads retry after 1 ms.
class CallRepositoryTest : public test::SessionFixture {
protected:
    // The base set-up runs first, and the demo calls are seeded from the accounts, so the accounts
    // have to exist by then.
    void SetUp() override {
        SessionFixture::SetUp();
        backEnd.calls().seedDemo(backEnd.accounts());
        // With an avatar, signing in assigns none, so only the tests' own requests are logged.
        backEnd.accounts().userByEmail(QStringLiteral("staff@example.org"))->avatarUrl =
            QStringLiteral("https://cdn.example.org/avatars/staff.png");
    }

    // Clearing the log last keeps the sign-in's own requests out of what the tests count. The
    // function returns void because ASSERT_TRUE needs that; a failed assertion leaves this helper,
    // not the test that called it. Signing in again later in a test replaces the viewer.
    void signInAs(const char *email) {
        ASSERT_TRUE(run(session->signInWithPassword(QLatin1String(email), QStringLiteral("inkvale-demo"))));
        backEnd.clearLog();
    }

    // The failure of the task, or none.
    template <typename T> std::exception_ptr attempt(QCoro::Task<T> task) {
        // run rethrows what the coroutine threw, and the exception is kept as a pointer so that a
        // test can normalise it, rethrow it or check that there is none. Only failures that
        // surface while the task runs are caught: the argument is evaluated before this try is
        // entered.
        try {
            run(std::move(task));
        } catch (...) {
            return std::current_exception();
        }
        return nullptr;
    }

    // "METHOD /path?k=v&k=v body" of a request, the query decoded in its order, the body as sent.
    static QString shape(const test::FakeRequest &request) {
        // Query items are joined as they were logged, without sorting or encoding, so the expected
        // texts also fix the order of the parameters. Items page=2 and pageSize=20 on a GET of
        // /social/call give "GET /social/call?page=2&pageSize=20". The body is compared byte for
        // byte, so the order of its JSON members counts too.
        QStringList pairs;
        for (const auto &[key, value] : request.queryItems) pairs << key + QLatin1Char('=') + value;
        QString text = request.method + QLatin1Char(' ') + request.apiPath;
        if (!pairs.isEmpty()) text += QLatin1Char('?') + pairs.join(QLatin1Char('&'));
        if (!request.body.isEmpty()) text += QLatin1Char(' ') + QString::fromUtf8(request.body);
        return text;
    }

    // One row of a request table: a label for the trace, the operation and the request it has to
    // send.
    struct ShapeCase {
        const char *name;
        // A function rather than a task, because a QCoro task begins to run as soon as it is
        // created. Stored tasks would all send their requests while the table is being built,
        // before the log is cleared for their row.
        std::function<QCoro::Task<>()> call;
        QString expected;
    };
    // Each call succeeds after exactly one request of that shape.
    void expectShapes(const QList<ShapeCase> &cases) {
        // Rows run in list order against the same server, so a row meets the changes made by the
        // rows before it.
        for (const ShapeCase &c : cases) {
            SCOPED_TRACE(c.name);
            backEnd.clearLog();
            // The operation is called here, after the log is cleared, so whatever the log holds
            // afterwards belongs to this row.
            const std::exception_ptr failure = attempt(c.call());
            EXPECT_FALSE(failure) << describeException(failure).toStdString();
            const QList<test::FakeRequest> sent = backEnd.requests();
            // Stops the whole table when the count is wrong, since constFirst on an empty list is
            // undefined. With exactly one entry, a hidden retry or an extra lookup would show up
            // as a failure.
            ASSERT_EQ(sent.size(), 1);
            EXPECT_EQ(shape(sent.constFirst()), c.expected);
        }
    }

    // Member initialisers run during construction, before SetUp, so config, session and tokens are
    // taken as the base fixture's constructor left them.
    std::shared_ptr<InkvaleSocialClient> client =
        std::make_shared<InkvaleSocialClient>(config, session, tokens, InkvaleSocialClientOptions{AppClock::system(), 15000, 1});
    // Declared after client because members are initialised in the order of their declaration, and
    // both repositories need it.
    std::shared_ptr<InkvaleCallRepository> calls = std::make_shared<InkvaleCallRepository>(client);
    std::shared_ptr<InkvaleCallAdminRepository> admin = std::make_shared<InkvaleCallAdminRepository>(client);
};

TEST_F(CallRepositoryTest, EachCallOperationSendsItsOwnRequest) {
    signInAs("writer@example.org");
    // Sets each optional part of the query once. The expected text shows that source is sent after
    // the word counts although it is assigned early here: the repository fixes the order, not the
    // caller.
    CallFilter full;
    full.genres = {QStringLiteral("悬疑")};
    full.source = QStringLiteral("aggregated");
    full.compensationKind = QStringLiteral("买断");
    full.contractKind = QStringLiteral("独家");
    full.minWordCount = 1000;
    full.maxWordCount = 500000;
    // Holds just a title and a summary. The request still carries "genres":[], while a deadline or
    // word count that was not set is left out of the body.
    CallDraft bare;
    bare.title = QStringLiteral("新征集");
    bare.summary = QStringLiteral("摘要");
    CallDraft edit = bare;
    // Local midnight is written as 2026-03-05T00:00:00.000, with no offset or Z. The expected text
    // therefore holds in any time zone the tests run in.
    edit.deadline = QDateTime(QDate(2026, 3, 5), QTime(0, 0), Qt::LocalTime);
    // A field named here is sent as an explicit null, which differs from leaving it out: null
    // clears the value, absence keeps it.
    edit.clearedFields = {QStringLiteral("extraNote")};
    // The unset contact fields are null strings, yet they are sent as "" and not dropped, unlike
    // the optional members of a draft.
    const PublisherOrganizationSubmission submission{QStringLiteral("雾港"), QStringLiteral("studio"), QStringLiteral("l"),
                                                     QStringLiteral("p"), QStringLiteral("主编"), QString(), QString(),
                                                     QString()};
    // The lambdas capture the drafts, the filter and the submission by reference, which works
    // because the table is run before this test body ends. The two "any size" lists show that
    // their argument 10 does not reach the query: page 1 of 100 is asked for regardless.
    const QList<ShapeCase> cases = {
        {"default filter, page 2", [&] { return test::discardResult(calls->listCalls({}, 2)); },
         "GET /social/call?page=2&pageSize=20"},
        {"two genres, no source",
         [&] { return test::discardResult(calls->listCalls(CallFilter{}.copyWith({QStringLiteral("a"), QStringLiteral("b")}))); },
         "GET /social/call?genres=a,b&page=1&pageSize=20"},
        {"every filter field", [&] { return test::discardResult(calls->listCalls(full, 3, 5)); },
         "GET /social/call?genres=悬疑&compensationKind=买断&contractKind=独家&minWordCount=1000&maxWordCount=500000"
         "&source=aggregated&page=3&pageSize=5"},
        {"one call", [&] { return test::discardResult(calls->getCall(QStringLiteral("call-p1"))); }, "GET /social/call/call-p1"},
        {"a bare draft", [&] { return test::discardResult(calls->createCall(bare)); },
         R"(POST /social/call {"title":"新征集","summary":"摘要","genres":[]})"},
        {"an edit", [&] { return test::discardResult(calls->updateCall(QStringLiteral("call-p1"), edit)); },
         R"(PUT /social/call/call-p1 {"title":"新征集","summary":"摘要","genres":[],"deadline":"2026-03-05T00:00:00.000","extraNote":null})"},
        {"close", [&] { return test::discardResult(calls->closeCall(QStringLiteral("call-p1"))); },
         "POST /social/call/call-p1/close {}"},
        {"unfavourite", [&] { return test::discardResult(calls->setFavorite(QStringLiteral("call-a1"), false)); },
         R"(POST /social/call/call-a1/favorite {"favorited":false})"},
        {"my calls, any size", [&] { return test::discardResult(calls->listMyCalls(10)); },
         "GET /social/call/mine?page=1&pageSize=100"},
        {"my favourites", [&] { return test::discardResult(calls->listMyFavorites(10)); },
         "GET /social/call/favorites?page=1&pageSize=100"},
        {"report without a reason", [&] { return calls->reportCall(QStringLiteral("call-a1")); },
         "POST /social/call/call-a1/report {}"},
        {"report with a reason", [&] { return calls->reportCall(QStringLiteral("call-a1"), QStringLiteral("spam")); },
         R"(POST /social/call/call-a1/report {"reasonCode":"spam"})"},
        {"dictionary", [&] { return test::discardResult(calls->loadDictionary()); }, "GET /social/call/dictionary"},
        {"organization", [&] { return test::discardResult(calls->fetchPublisherOrganization()); },
         "GET /social/call/publisher/organization"},
        {"categories", [&] { return test::discardResult(calls->loadPublisherCategories()); },
         "GET /term?tid=18&limit=200&sort=turn&dir=asc"},
        {"submission", [&] { return test::discardResult(calls->submitPublisherOrganization(submission)); },
         R"(POST /social/call/publisher/organization/submit {"name":"雾港","categoryCode":"studio","logoUrl":"l",)"
         R"("proofUrl":"p","roleTitle":"主编","contactName":"","contactPhone":"","contactEmail":""})"},
        {"requests", [&] { return test::discardResult(calls->listPublisherOrganizationRequests()); },
         "GET /social/call/publisher/organization/requests?page=1&pageSize=20"},
        {"delete", [&] { return calls->deleteCall(QStringLiteral("call-p6")); }, "DELETE /social/call/call-p6"},
    };
    // Each row must also succeed, so the ids have to fit the signed-in writer and the changes of
    // earlier rows. call-p1 is edited and then closed, while the delete takes call-p6, which no
    // other row touches.
    expectShapes(cases);
}

TEST_F(CallRepositoryTest, EachAdministrationOperationSendsItsOwnRequest) {
    // These operations need the staff account; the writer is refused the queue with a 403 in a
    // later test.
    signInAs("staff@example.org");
    // Approving and rejecting use a different queue item in each row, because a decided item
    // leaves the queue. The delete takes src-3 so that src-1 and src-2 stay available to the other
    // rows.
    const QList<ShapeCase> cases = {
        {"queue", [&] { return test::discardResult(admin->listQueue()); }, "GET /social/call-admin/queue?page=1&pageSize=20"},
        {"approve", [&] { return test::discardResult(admin->approveQueueItem(QStringLiteral("q-1"))); },
         "POST /social/call-admin/queue/q-1/approve {}"},
        {"reject without a note", [&] { return test::discardResult(admin->rejectQueueItem(QStringLiteral("q-2"))); },
         "POST /social/call-admin/queue/q-2/reject {}"},
        {"reject with a note", [&] { return test::discardResult(admin->rejectQueueItem(QStringLiteral("q-3"), QStringLiteral("付费陷阱"))); },
         R"(POST /social/call-admin/queue/q-3/reject {"note":"付费陷阱"})"},
        {"sources", [&] { return test::discardResult(admin->listSources()); }, "GET /social/call-admin/sources?page=1&pageSize=50"},
        {"new source",
         [&] {
             // The arguments are the name, the prompt, the trust level and the minutes between
             // polls, in the same order as the members of the body.
             return test::discardResult(admin->createSource(QStringLiteral("N"), QStringLiteral("P"), QStringLiteral("needs_review"), 360));
         },
         R"(POST /social/call-admin/sources {"name":"N","instructionPrompt":"P","trustLevel":"needs_review","pollIntervalMinutes":360})"},
        {"switch off", [&] { return test::discardResult(admin->updateSource(QStringLiteral("src-1"), CallSourceUpdate{false})); },
         R"(PUT /social/call-admin/sources/src-1 {"enabled":false})"},
        {"every member",
         [&] {
             // CallSourceUpdate is filled by position in the order enabled, prompt, name, minutes,
             // trust level, which is not the order of the body. Reordering the struct's members
             // would put "p" and "n" in the wrong places, and this row would catch it.
             return test::discardResult(admin->updateSource(
                 QStringLiteral("src-1"), {true, QStringLiteral("p"), QStringLiteral("n"), 30, QStringLiteral("trusted")}));
         },
         R"(PUT /social/call-admin/sources/src-1 {"name":"n","instructionPrompt":"p","trustLevel":"trusted","pollIntervalMinutes":30,"enabled":true})"},
        {"nothing to change", [&] { return test::discardResult(admin->updateSource(QStringLiteral("src-1"), {})); },
         "PUT /social/call-admin/sources/src-1 {}"},
        {"run now", [&] { return test::discardResult(admin->runSourceNow(QStringLiteral("src-1"))); },
         "POST /social/call-admin/sources/src-1/run-now {}"},
        {"runs", [&] { return test::discardResult(admin->listSourceRuns(QStringLiteral("src-2"))); },
         "GET /social/call-admin/sources/src-2/runs?page=1&pageSize=20"},
        {"delete", [&] { return admin->deleteSource(QStringLiteral("src-3")); }, "DELETE /social/call-admin/sources/src-3"},
        {"actor", [&] { return test::discardResult(admin->fetchActorContext()); }, "GET /social/actor-context"},
    };
    // An update with no member set still sends {} and succeeds; the repository does not skip the
    // request.
    expectShapes(cases);
}

// What the answers give back, as the fake back end works them out for each viewer.
TEST_F(CallRepositoryTest, AnswersAreTheViewersOwnAndWritesLandOnTheServer) {
    // Signed out: the public list leaves archived calls out and permits nothing.
    const SocialPagedResponse<CallItem> everything = run(calls->listCalls({}, 1, 100));
    // The count of 12 belongs to the demo data and to a visitor without a session. Changing the
    // seeded calls means changing the totals in this test as well.
    EXPECT_EQ(everything.total, 12);
    EXPECT_EQ(everything.pageSize, 100);
    // Compares the whole interaction with a default one, so a single flag set for a signed-out
    // viewer fails, and the trace names the call.
    for (const CallItem &item : everything.items) {
        EXPECT_NE(item.status, CallStatus::archived);
        EXPECT_EQ(item.interaction, CallInteraction{}) << item.id.toStdString();
    }
    // Reused near the end of the test to find the call that an approval publishes.
    CallFilter aggregated;
    aggregated.source = QStringLiteral("aggregated");
    EXPECT_EQ(run(calls->listCalls(aggregated)).total, 7);
    // Any of the genres; word counts that overlap the range asked for; at most 100 a page.
    EXPECT_EQ(run(calls->listCalls(CallFilter{}.copyWith({QStringLiteral("科幻"), QStringLiteral("古言")}))).total, 5);
    // With no maximum the range is open at the top. call-p1 accepts at most 30000 words, so it
    // cannot overlap a range that starts at 200000.
    CallFilter longWorks;
    longWorks.minWordCount = 200000;
    const SocialPagedResponse<CallItem> longOnes = run(calls->listCalls(longWorks, 1, 500));
    EXPECT_EQ(longOnes.total, 9);
    // 500 was asked for, and the answer reports the size really used. Code that pages through
    // results has to go by this value and not by its own request.
    EXPECT_EQ(longOnes.pageSize, 100);
    const CallItem verified = run(calls->getCall(QStringLiteral("call-p2")));
    EXPECT_EQ(verified.publisher.trustLevel, CallTrustLevel::verified);
    // Guards the dereferences below, since the organization is optional and reading an empty one
    // is undefined.
    ASSERT_TRUE(verified.publisher.organization);
    EXPECT_EQ(verified.publisher.organization->badgeLabel(), QStringLiteral("出版社 · 青山出版社"));
    // The logo is an absolute URL that starts with the fake server's base address. getBytes is
    // given a path, so the length of that base is cut from the front before the download.
    ASSERT_TRUE(verified.publisher.organization->logoUrl);
    // The logo is served.
    EXPECT_FALSE(run(client->getBytes(verified.publisher.organization->logoUrl->mid(backEnd.baseUrl().size()))).isEmpty());

    // The earlier reads ran without a session; from here the same repository objects answer for
    // the writer.
    signInAs("writer@example.org");
    // call-p1 is the writer's own call, edited below, while call-p2 is somebody else's and cannot
    // be closed by the writer. All flags are compared at once.
    EXPECT_EQ(run(calls->getCall(QStringLiteral("call-p1"))).interaction, (CallInteraction{true, false, true}));
    EXPECT_EQ(run(calls->getCall(QStringLiteral("call-p2"))).interaction, (CallInteraction{true, true, false}));
    EXPECT_EQ(run(calls->listMyCalls()).total, 2);
    EXPECT_TRUE(run(calls->setFavorite(QStringLiteral("call-a1"), true)).isFavorited);
    // The call just marked comes first in the favourites. value(0) yields a default item for an
    // empty list, so a missing favourite shows as a wrong id and not as a crash.
    EXPECT_EQ(run(calls->listMyFavorites()).items.value(0).id, QStringLiteral("call-a1"));
    // Takes the mark away again and checks that the answer reflects the new state.
    EXPECT_FALSE(run(calls->setFavorite(QStringLiteral("call-a1"), false)).isFavorited);

    // A cleared member is cleared on the server; one left out keeps its value.
    CallDraft draft;
    // Title, summary and genres go into each request made from a draft, so they are filled even
    // though the summary is what changes.
    draft.title = QStringLiteral("雾港系列短篇征集");
    draft.summary = QStringLiteral("改过的摘要");
    draft.genres = {QStringLiteral("悬疑")};
    // Neither maxWordCount nor compensationKind is set or listed here, so both must come back
    // unchanged: 30000 and the old kind. The deadline and the lower word count must come back
    // empty.
    draft.clearedFields = {QStringLiteral("deadline"), QStringLiteral("minWordCount")};
    const CallItem updated = run(calls->updateCall(QStringLiteral("call-p1"), draft));
    EXPECT_EQ(updated.summary, QStringLiteral("改过的摘要"));
    EXPECT_EQ(updated.deadline, std::nullopt);
    // Clearing one of its parts must not remove the requirement as a whole; the assertion also
    // guards the dereferences after it.
    ASSERT_TRUE(updated.requirement);
    EXPECT_EQ(updated.requirement->minWordCount, std::nullopt);
    EXPECT_EQ(updated.requirement->maxWordCount, 30000);
    EXPECT_EQ(updated.requirement->compensationKind, QStringLiteral("分成"));

    // The same draft now creates a new call. Its owner, source and trust level are not in the
    // draft, so the values checked here are the server's own.
    const CallItem created = run(calls->createCall(draft));
    EXPECT_EQ(created.source, CallSource::platform);
    EXPECT_EQ(created.publisher.userId, QStringLiteral("u-1001"));
    EXPECT_EQ(created.publisher.trustLevel, CallTrustLevel::normalUser);
    // Closing comes before deleting, which shows that a closed call can still be deleted by its
    // owner.
    EXPECT_EQ(run(calls->closeCall(created.id)).status, CallStatus::closed);
    // There is no value to check; a failure would be thrown by run and fail the test.
    run(calls->deleteCall(created.id));
    EXPECT_EQ(calls->normalizeError(attempt(calls->getCall(created.id))).code(), QStringLiteral("call_not_found"));

    // Another author's call and a blank title are refused by the server.
    const auto serverCode = [&](std::exception_ptr failure) {
        const SocialApiException error = calls->normalizeError(failure);
        return error.code().value_or(QStringLiteral("<none>")) + QLatin1Char(' ') + QString::number(error.statusCode().value_or(0));
    };
    EXPECT_EQ(serverCode(attempt(calls->closeCall(QStringLiteral("call-p2")))), QStringLiteral("forbidden 403"));
    // The empty draft is sent as it is. The 400 shows that the repository leaves the check of the
    // title to the server.
    EXPECT_EQ(serverCode(attempt(calls->createCall(CallDraft{}))), QStringLiteral("call_invalid 400"));

    const PublisherOrganizationState organization = run(calls->fetchPublisherOrganization());
    ASSERT_TRUE(organization.organization);
    EXPECT_EQ(organization.organization->status, PublisherOrganizationStatus::pending);
    // The history keeps its status as the text from the wire, hence the conversion below, while
    // the organization above already holds the enum value.
    const QList<PublisherOrganizationRequest> history = run(calls->listPublisherOrganizationRequests());
    ASSERT_EQ(history.size(), 2);
    EXPECT_EQ(publisherOrganizationStatusFromWire(history.at(1).status), PublisherOrganizationStatus::rejected);
    EXPECT_EQ(run(calls->loadPublisherCategories()).size(), 4);
    // Other taxonomies of "/term" are answered as before.
    EXPECT_EQ(run(client->getJson(QStringLiteral("/term"), {{QStringLiteral("tid"), QVariant(5)}})).value("data", Json()),
              backEnd.accounts().avatarCategories);
    // The writer's organization is still pending at this point, and a new submission is accepted
    // all the same. The submission carries just the code "publisher"; the label checked below is
    // added by the server. The history grows from two entries to three.
    const PublisherOrganization submitted = run(calls->submitPublisherOrganization(
        {QStringLiteral("雾港"), QStringLiteral("publisher"), QStringLiteral("l"), QStringLiteral("p"), QString(), QString(),
         QString(), QString()}));
    EXPECT_EQ(submitted.status, PublisherOrganizationStatus::pending);
    EXPECT_EQ(submitted.categoryLabel, QStringLiteral("出版社"));
    EXPECT_EQ(run(calls->listPublisherOrganizationRequests()).size(), 3);

    // The administration is the server's to grant: the writer is refused, the staff admitted.
    EXPECT_FALSE(run(admin->fetchActorContext()).hasGlobalCommunityAccess);
    // The actor context itself was answered for the writer, without the access flag. The
    // operations behind it are refused by the server, not by the client.
    EXPECT_EQ(serverCode(attempt(admin->listQueue())), QStringLiteral("forbidden 403"));
    EXPECT_EQ(serverCode(attempt(admin->runSourceNow(QStringLiteral("src-1")))), QStringLiteral("forbidden 403"));
    // Replaces the writer on the same session, so the repositories need not be built again.
    signInAs("staff@example.org");
    const ActorContext actor = run(admin->fetchActorContext());
    EXPECT_TRUE(actor.hasGlobalCommunityAccess);
    EXPECT_EQ(actor.userId, QStringLiteral("u-1003"));
    const SocialPagedResponse<CallQueueItem> queue = run(admin->listQueue());
    // The queue has to hold its five items before the ones at fixed positions are read.
    ASSERT_EQ(queue.total, 5);
    // An exact comparison of doubles works here because the number is read from JSON and not
    // calculated.
    EXPECT_EQ(queue.items.at(0).aiConfidence, 0.874);
    // An item without a confidence stays empty instead of becoming 0, which would read as a very
    // low one.
    EXPECT_EQ(queue.items.at(2).aiConfidence, std::nullopt);
    EXPECT_EQ(queue.items.at(2).aiRiskFlags.size(), 2);
    // Approving publishes the item: it turns up first among the aggregated calls under the same
    // title, and the queue shrinks from five to four.
    const CallQueueItem approved = run(admin->approveQueueItem(QStringLiteral("q-5")));
    EXPECT_EQ(approved.title, QStringLiteral("南窗出版校园长篇征稿"));
    const CallItem gathered = run(calls->listCalls(aggregated)).items.value(0);
    EXPECT_EQ(gathered.title, approved.title);
    EXPECT_EQ(gathered.publisher.externalSiteName, QStringLiteral("墨海书局征稿页"));
    EXPECT_EQ(run(admin->listQueue()).total, 4);

    // The request does not say whether the source is enabled; the server starts it as enabled. The
    // source is removed at the end, which brings the total back to the three demo sources.
    const CallSourceAdmin source = run(admin->createSource(QStringLiteral("新来源"), QStringLiteral("提取征稿"), QStringLiteral("needs_review"), 90));
    EXPECT_TRUE(source.enabled);
    EXPECT_EQ(source.pollIntervalMinutes, 90);
    EXPECT_FALSE(run(admin->updateSource(source.id, CallSourceUpdate{false})).enabled);
    // The run comes back as queued, so it has been accepted but is not finished. The list of this
    // new source must hold exactly that run, compared as a whole.
    const CallSourceRunAdmin started = run(admin->runSourceNow(source.id));
    EXPECT_EQ(started.status, QStringLiteral("queued"));
    EXPECT_EQ(started.sourceId, source.id);
    EXPECT_EQ(run(admin->listSourceRuns(source.id)).items, QList<CallSourceRunAdmin>{started});
    const QList<CallSourceRunAdmin> failing = run(admin->listSourceRuns(QStringLiteral("src-2"))).items;
    ASSERT_EQ(failing.size(), 2);
    EXPECT_EQ(failing.at(1).status, QStringLiteral("partial"));
    run(admin->deleteSource(source.id));
    EXPECT_EQ(run(admin->listSources()).total, 3);
}

// No sign-in happens until the last lines, so the log is empty from the start and the later check
// for no requests covers the whole table.
TEST_F(CallRepositoryTest, SignedOutOnlyThePublicReadsAreSent) {
    using Operation = std::function<QCoro::Task<>()>;
    // Everything that needs a session, the plain reads among them. A new repository operation that
    // needs one belongs in this list.
    const QList<std::pair<const char *, Operation>> refused = {
        {"create", [&] { return test::discardResult(calls->createCall({})); }},
        {"update", [&] { return test::discardResult(calls->updateCall(QStringLiteral("call-p1"), {})); }},
        {"close", [&] { return test::discardResult(calls->closeCall(QStringLiteral("call-p1"))); }},
        {"delete", [&] { return calls->deleteCall(QStringLiteral("call-p1")); }},
        {"favourite", [&] { return test::discardResult(calls->setFavorite(QStringLiteral("call-p1"), true)); }},
        {"mine", [&] { return test::discardResult(calls->listMyCalls()); }},
        {"favourites", [&] { return test::discardResult(calls->listMyFavorites()); }},
        {"report", [&] { return calls->reportCall(QStringLiteral("call-p1")); }},
        {"organization", [&] { return test::discardResult(calls->fetchPublisherOrganization()); }},
        {"submit", [&] { return test::discardResult(calls->submitPublisherOrganization({})); }},
        {"requests", [&] { return test::discardResult(calls->listPublisherOrganizationRequests()); }},
        {"queue", [&] { return test::discardResult(admin->listQueue()); }},
        {"approve", [&] { return test::discardResult(admin->approveQueueItem(QStringLiteral("q-1"))); }},
        {"reject", [&] { return test::discardResult(admin->rejectQueueItem(QStringLiteral("q-1"))); }},
        {"sources", [&] { return test::discardResult(admin->listSources()); }},
        {"new source", [&] { return test::discardResult(admin->createSource({}, {}, {}, 360)); }},
        {"update source", [&] { return test::discardResult(admin->updateSource(QStringLiteral("src-1"), {})); }},
        {"delete source", [&] { return admin->deleteSource(QStringLiteral("src-1")); }},
        {"run now", [&] { return test::discardResult(admin->runSourceNow(QStringLiteral("src-1"))); }},
        {"runs", [&] { return test::discardResult(admin->listSourceRuns(QStringLiteral("src-1"))); }},
        {"actor", [&] { return test::discardResult(admin->fetchActorContext()); }},
    };
    EXPECT_FALSE(calls->isAuthenticated());
    for (const auto &[name, operation] : refused) {
        SCOPED_TRACE(name);
        // operation() is evaluated before attempt enters its try, so the refusal has to travel
        // inside the task and surface when it is run. Thrown straight from the call, it would
        // escape and end the test.
        const SocialApiException error = calls->normalizeError(attempt(operation()));
        // The error looks like a 401 from the server, although none was asked, so callers can
        // treat both in one way.
        EXPECT_EQ(error.clientCode(), ServerErrorCodes::authRequired);
        EXPECT_EQ(error.code(), ServerErrorCodes::authRequired);
        EXPECT_EQ(error.statusCode(), 401);
        EXPECT_EQ(error.message(), QStringLiteral("该操作需要先登录。"));
    }
    EXPECT_TRUE(backEnd.requests().isEmpty());

    // The default page of 20 is large enough for all 12 public calls, so the number of items
    // equals the total.
    EXPECT_EQ(run(calls->listCalls({})).items.size(), 12);
    EXPECT_EQ(run(calls->getCall(QStringLiteral("call-a1"))).title, QStringLiteral("墨海书局年度悬疑长篇征稿"));
    EXPECT_EQ(run(calls->loadDictionary()).wordCountBuckets.size(), 4);
    EXPECT_EQ(run(calls->loadPublisherCategories()).value(0).title, QStringLiteral("出版社"));
    // One request for each of the four public reads, each without an Authorization token.
    EXPECT_EQ(backEnd.requests().size(), 4);
    for (const test::FakeRequest &request : backEnd.requests()) EXPECT_FALSE(request.bearer());

    signInAs("writer@example.org");
    EXPECT_TRUE(calls->isAuthenticated());
}

TEST_F(CallRepositoryTest, AnIdIsAlwaysOneSegmentOfThePath) {
    // Staff may delete sources, so the delete further down would really take effect if its path
    // reached the administration.
    signInAs("staff@example.org");
    // Unencoded, "a/b" would become two segments, "?x" a query and "#y" a fragment that is not
    // sent. Encoded, they are a%2Fb, %3Fx and %23y, and the last id becomes its UTF-8 bytes,
    // %E4%B8%AD%E6%96%87.
    for (const QString &id : {QStringLiteral("a/b"), QStringLiteral("?x"), QStringLiteral("#y"), QStringLiteral("中文")}) {
        SCOPED_TRACE(id.toStdString());
        backEnd.clearLog();
        const SocialApiException error = calls->normalizeError(attempt(calls->getCall(id)));
        EXPECT_EQ(error.code(), QStringLiteral("call_not_found"));
        // The 404 with the calls' own code shows that the request reached the route of a single
        // call, which simply has no such id.
        EXPECT_EQ(error.statusCode(), 404);
        ASSERT_EQ(backEnd.requests().size(), 1);
        const test::FakeRequest sent = backEnd.requests().constFirst();
        // The log keeps the path as it was sent, still encoded. Percent-encoded text is plain
        // ASCII, so fromLatin1 loses nothing.
        EXPECT_EQ(sent.apiPath, QStringLiteral("/social/call/") + QString::fromLatin1(QUrl::toPercentEncoding(id)));
        EXPECT_TRUE(sent.queryItems.isEmpty());
    }

    // An owner's delete can never become another path's.
    backEnd.clearLog();
    // Joined without encoding, this id would resolve to /social/call-admin/sources/src-1. Encoding
    // turns the slashes into %2F and leaves the dots, so the whole id stays behind /social/call/.
    const QString sneaky = QStringLiteral("../call-admin/sources/src-1");
    EXPECT_EQ(calls->normalizeError(attempt(calls->deleteCall(sneaky))).code(), QStringLiteral("call_not_found"));
    EXPECT_EQ(backEnd.last(QStringLiteral("DELETE"), QStringLiteral("/social/call/..%2Fcall-admin%2Fsources%2Fsrc-1")).method,
              QStringLiteral("DELETE"));
    // All three demo sources are still there, so the delete did not reach the administration.
    EXPECT_EQ(run(admin->listSources()).total, 3);

    backEnd.clearLog();
    using Operation = std::function<QCoro::Task<>(const QString &)>;
    // A sample from both repositories, with reads, writes and a delete, since each of them puts
    // the id into its path.
    const QList<Operation> operations = {
        [&](const QString &id) { return test::discardResult(calls->getCall(id)); },
        [&](const QString &id) { return calls->deleteCall(id); },
        [&](const QString &id) { return test::discardResult(calls->setFavorite(id, true)); },
        [&](const QString &id) { return calls->reportCall(id); },
        [&](const QString &id) { return test::discardResult(admin->approveQueueItem(id)); },
        [&](const QString &id) { return test::discardResult(admin->updateSource(id, {})); },
        [&](const QString &id) { return test::discardResult(admin->listSourceRuns(id)); },
    };
    // Encoding cannot help with these. Dots are not escaped, and URL handling removes "." and ".."
    // as steps in the path; an empty id would leave no segment at all. They are therefore refused
    // before anything is sent.
    for (const QString &id : {QString(), QStringLiteral("."), QStringLiteral("..")}) {
        for (const Operation &operation : operations) {
            const std::exception_ptr failure = attempt(operation(id));
            // Checks the original exception type, not the normalised error, so a refused id is
            // told apart from a failure reported by the server.
            EXPECT_THROW(std::rethrow_exception(failure), InvalidPathSegmentException) << id.toStdString();
        }
    }
    EXPECT_TRUE(backEnd.requests().isEmpty());
}

// A depth of 3 gives "[[[]]]". The text is well-formed at any depth, so a parser that rejects it
// does so because of the nesting.
QByteArray nestedArrays(int depth) { return QByteArray(depth, '[') + QByteArray(depth, ']'); }

// One scripted answer and the parts of the error it has to become.
struct ErrorCase {
    const char *name;
    Reply answer;
    // Filled in each row, even when the server named no code: it is then worked out from the
    // status or the kind of failure.
    QString clientCode;
    // The code carried by the answer; empty when the body has none, as with the HTML page of the
    // 502.
    std::optional<QString> code;
    QString message;
    // Empty when the connection broke before any status arrived.
    std::optional<int> status;
    // The wait in seconds, taken from the body or from the Retry-After header.
    std::optional<int> retryAfter;
};

// Server errors reach the screens with their code, message, status and wait; a report is a
// write, so each answer is seen once.
TEST_F(CallRepositoryTest, FailuresKeepTheirCodeMessageStatusAndWait) {
    signInAs("writer@example.org");
    // With no body to read, the wait comes from the header alone, 12 seconds, and the message
    // falls back to "HTTP 429".
    Reply headerOnly = Reply::text(429, QByteArray());
    headerOnly.headers = {{"Retry-After", "12"}};
    // A Retry-After may also be a date. That form yields no wait here, and the rest of the error
    // is unaffected.
    Reply dated = Reply::json(429, Json{{"error", "rate_limited"}});
    dated.headers = {{"Retry-After", "Fri, 07 Mar 2025 16:30:00 GMT"}};
    // The message is the body's own if there is one, then its error code, then "HTTP" and the
    // status. The markup of the 502 therefore does not reach the screen. The dropped connection
    // has no status and gets a fixed text.
    const QList<ErrorCase> cases = {
        {"429 with its wait", Reply::json(429, {{"error", "rate_limited"}, {"message", "稍后再试"}, {"retryAfterSec", 30}}),
         ServerErrorCodes::rateLimited, QStringLiteral("rate_limited"), QStringLiteral("稍后再试"), 429, 30},
        {"429 with only the header", headerOnly, ServerErrorCodes::rateLimited, std::nullopt, QStringLiteral("HTTP 429"), 429, 12},
        {"429 with a date", dated, ServerErrorCodes::rateLimited, QStringLiteral("rate_limited"),
         QStringLiteral("rate_limited"), 429, std::nullopt},
        {"500 without a body", Reply::text(500, QByteArray()), ServerErrorCodes::serverError, std::nullopt,
         QStringLiteral("HTTP 500"), 500, std::nullopt},
        {"502 from a proxy", Reply::text(502, "<html><body>Bad Gateway</body></html>", "text/html"),
         ServerErrorCodes::serverError, std::nullopt, QStringLiteral("HTTP 502"), 502, std::nullopt},
        {"a dropped connection", Reply::reset(), ServerErrorCodes::networkUnavailable, ServerErrorCodes::networkUnavailable,
         QStringLiteral("网络不可用，请检查连接后重试。"), std::nullopt, std::nullopt},
    };
    for (const ErrorCase &c : cases) {
        SCOPED_TRACE(c.name);
        backEnd.clearLog();
        // A single answer is scripted and the one request uses it up. That is why the fake can
        // apply its own report limit after the loop.
        backEnd.script(QStringLiteral("POST"), QStringLiteral("/social/call/call-a1/report"), {c.answer});
        const SocialApiException error = calls->normalizeError(attempt(calls->reportCall(QStringLiteral("call-a1"))));
        EXPECT_EQ(error.clientCode(), c.clientCode);
        EXPECT_EQ(error.code(), c.code);
        EXPECT_EQ(error.message(), c.message);
        EXPECT_EQ(error.statusCode(), c.status);
        EXPECT_EQ(error.retryAfter(), c.retryAfter);
        // A second request would mean that the failed report was repeated, and a repeated write
        // could count twice.
        EXPECT_EQ(backEnd.requests().size(), 1);
    }
    // The fake's own limit on reports.
    backEnd.calls().reportRetryAfterSec = 30;
    // The same wait as in the first row, this time produced by the fake's own handling of reports.
    const SocialApiException limited = calls->normalizeError(attempt(calls->reportCall(QStringLiteral("call-a1"))));
    EXPECT_EQ(limited.retryAfter(), 30);
    EXPECT_EQ(limited.statusCode(), 429);
    // A report refused by the limit must not be stored.
    EXPECT_TRUE(backEnd.calls().reports.isEmpty());
}

// Answers that cannot be used fail as what they are; damage inside the records never does.
TEST_F(CallRepositoryTest, UnusableAnswersFailAndDamagedFieldsDoNot) {
    signInAs("staff@example.org");
    // Gives the next list request the answer passed in and returns the failure it causes.
    const auto listAnswer = [&](Reply answer) {
        backEnd.script(QStringLiteral("GET"), QStringLiteral("/social/call"), {answer});
        return attempt(calls->listCalls({}));
    };
    // Joins the client code and the message as "code: message", so one text checks both. Where the
    // wording is left open, the callers cut it at the first colon.
    const auto messageOf = [&](std::exception_ptr failure) {
        const SocialApiException error = calls->normalizeError(failure);
        return error.clientCode() + QStringLiteral(": ") + error.message();
    };
    // A total without the records is not taken for an empty list; that would hide a broken answer.
    EXPECT_EQ(messageOf(listAnswer(Reply::json(200, {{"total", 3}}))),
              QStringLiteral("malformed_response: Missing paged items: items"));
    // The inner braces build an object, not an array, so items is present but of the wrong type
    // and counts as missing.
    EXPECT_EQ(messageOf(listAnswer(Reply::json(200, {{"items", {{"id", "x"}}}}))),
              QStringLiteral("malformed_response: Missing paged items: items"));
    // 100,000 levels make a body of just 200,000 bytes, so the nesting fails it and not its size.
    EXPECT_EQ(messageOf(listAnswer(Reply::text(200, nestedArrays(100'000), "application/json"))).section(QLatin1Char(':'), 0, 0),
              ServerErrorCodes::malformedResponse);
    // The body is valid JSON of 20 × 1024 × 1024 + 14 = 20,971,534 bytes, so its length is the one
    // thing that can be refused.
    EXPECT_EQ(messageOf(listAnswer(Reply::text(200, "{\"items\":[\"" + QByteArray(20 * 1024 * 1024, 'x') + "\"]}",
                                               "application/json"))).section(QLatin1Char(':'), 0, 0),
              ServerErrorCodes::responseTooLarge);

    // The answer gives neither total nor page. The total falls back to the number of records, 0,
    // and page and size to those of the request, 4 and 20.
    backEnd.script(QStringLiteral("GET"), QStringLiteral("/social/call"), {Reply::json(200, {{"items", Json::array()}})});
    const SocialPagedResponse<CallItem> empty = run(calls->listCalls({}, 4));
    EXPECT_EQ(empty.total, 0);
    EXPECT_EQ(empty.page, 4);
    EXPECT_EQ(empty.pageSize, 20);
    // Three of the four entries are not objects and are dropped. The fourth is kept, although its
    // word count and deadline have the wrong type.
    backEnd.script(QStringLiteral("GET"), QStringLiteral("/social/call"),
                   {Reply::json(200, {{"items", {1, "x", nullptr, {{"id", "c1"}, {"minWordCount", "30k"}, {"deadline", 12}}}}})});
    const SocialPagedResponse<CallItem> mixed = run(calls->listCalls({}));
    ASSERT_EQ(mixed.items.size(), 1);
    // Without a total of its own the answer is counted by its raw entries, so the dropped ones are
    // included: 4, not 1.
    EXPECT_EQ(mixed.total, 4);
    EXPECT_EQ(mixed.items.at(0).id, QStringLiteral("c1"));

    // A successful answer without the record it must carry.
    const auto missing = [&](const char *method, const char *path) {
        // Answers with success but leaves out the record. The error then names the member that was
        // expected, which differs by operation: item, run or organization.
        backEnd.script(QLatin1String(method), QLatin1String(path), {Reply::json(200, {{"ok", true}})});
    };
    missing("GET", "/social/call/call-a1");
    EXPECT_EQ(messageOf(attempt(calls->getCall(QStringLiteral("call-a1")))), QStringLiteral("malformed_response: Missing item: item"));
    missing("POST", "/social/call-admin/sources/src-1/run-now");
    EXPECT_EQ(messageOf(attempt(admin->runSourceNow(QStringLiteral("src-1")))), QStringLiteral("malformed_response: Missing item: run"));
    missing("POST", "/social/call-admin/queue/q-1/approve");
    EXPECT_EQ(messageOf(attempt(admin->approveQueueItem(QStringLiteral("q-1")))), QStringLiteral("malformed_response: Missing item: item"));
    missing("POST", "/social/call/publisher/organization/submit");
    EXPECT_EQ(messageOf(attempt(calls->submitPublisherOrganization({}))),
              QStringLiteral("malformed_response: Missing item: organization"));

    // The organization is read more strictly than a listed call: a name that is a number fails the
    // whole answer instead of being passed over.
    backEnd.script(QStringLiteral("GET"), QStringLiteral("/social/call/publisher/organization"),
                   {Reply::json(200, {{"organization", {{"status", "verified"}, {"name", 5}}}})});
    EXPECT_EQ(messageOf(attempt(calls->fetchPublisherOrganization())),
              QStringLiteral("malformed_response: Publisher organization field is not text: name"));
    // A null organization means that there is none yet, and a draft that is not an object is
    // ignored, so the result equals an empty state.
    backEnd.script(QStringLiteral("GET"), QStringLiteral("/social/call/publisher/organization"),
                   {Reply::json(200, {{"organization", nullptr}, {"draft", "x"}})});
    EXPECT_EQ(run(calls->fetchPublisherOrganization()), PublisherOrganizationState{});
    // Here data is an object where a list is expected. The categories then come back empty and no
    // error is raised.
    backEnd.script(QStringLiteral("GET"), QStringLiteral("/term"), {Reply::json(200, {{"data", {{"name", "x"}}}})});
    EXPECT_TRUE(run(calls->loadPublisherCategories()).isEmpty());
    // An option needs both a name and a title. The first entry lacks its title and the second has
    // an empty name, so just "b" is left.
    backEnd.script(QStringLiteral("GET"), QStringLiteral("/term"),
                   {Reply::json(200, {{"data", Json::array({Json{{"name", "a"}}, Json{{"name", ""}, {"title", "空"}},
                                                            Json{{"name", "b"}, {"title", "乙"}}})}})});
    EXPECT_EQ(run(calls->loadPublisherCategories()),
              (QList<PublisherCategoryOption>{{QStringLiteral("b"), QStringLiteral("乙")}}));
    // Unlike the list of calls, the request history takes items of the wrong type as an empty
    // list.
    backEnd.script(QStringLiteral("GET"), QStringLiteral("/social/call/publisher/organization/requests"),
                   {Reply::json(200, {{"items", "none"}})});
    EXPECT_TRUE(run(calls->listPublisherOrganizationRequests()).isEmpty());
}

// Needs no fixture, since normalizeSocialError works on an exception alone, without a client or a
// server.
TEST(CallErrorNormalizingTest, EveryFailureBecomesAServerErrorAScreenCanShow) {
    // A malformed answer keeps its text but has no server code and no status, because the server
    // reported neither.
    const SocialApiException format = normalizeSocialError(std::make_exception_ptr(MalformedResponseError(QStringLiteral("Missing item: item"))));
    EXPECT_EQ(format.message(), QStringLiteral("Missing item: item"));
    EXPECT_EQ(format.code(), std::nullopt);
    EXPECT_EQ(format.statusCode(), std::nullopt);
    // Any other standard exception keeps the text of its what().
    const SocialApiException foreign = normalizeSocialError(std::make_exception_ptr(std::runtime_error("disk on fire")));
    EXPECT_EQ(foreign.message(), QStringLiteral("disk on fire"));
    EXPECT_EQ(foreign.code(), std::nullopt);
    // An error that is already in the right form must come through unchanged; normalising twice
    // therefore loses nothing. The texts are compared to cover its parts together.
    const SocialApiException original(QStringLiteral("稍后再试"), QStringLiteral("rate_limited"), 429, 30);
    const SocialApiException same = normalizeSocialError(std::make_exception_ptr(original));
    EXPECT_EQ(same.toString(), original.toString());
    EXPECT_EQ(same.clientCode(), ServerErrorCodes::rateLimited);
}

} // namespace
