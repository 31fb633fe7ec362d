/*
 * Follows a community message from its event and refer to the page it opens and the buttons it
 * offers. The route tests build messages by hand and compare the resolver's targets, first for
 * locations, then for events and comment subjects, and then through the composite resolver, which
 * refuses some targets the community resolver would give. The action tests run against a fake back
 * end: a join request message yields approve and reject, and the request log and stored status
 * show what performing them did.
 */
#include "community_fixture.h"

#include "features/community/application/community_message_action_provider.h"
#include "features/community/application/community_message_route_resolver.h"
#include "features/message/domain/composite_message_route_resolver.h"

#include <gtest/gtest.h>

using namespace inkvale;
using namespace inkvale::test;

namespace {

using Params = QHash<QString, QString>;

// For a join request, refer carries the community id and from the applicant's user id; the route
// tests leave from empty.
MessageItem communityMessage(MessageEvent event, const QString &refer, const QString &from = QString()) {
    MessageItem message;
    message.id = QStringLiteral("m-1");
    message.event = event;
    message.refer = refer;
    message.fromId = from;
    return message;
}

// The subject type sits in the payload while refer stays the bare id "c1", so the type alone picks
// the page. A null type leaves the payload unset, which differs from a payload with an unknown
// type such as "chapter".
MessageItem commentMessage(const char *subjectType) {
    MessageItem message = communityMessage(MessageEvent::socialWorkCommented, QStringLiteral("c1"));
    if (subjectType) message.payload = MessagePayload{std::nullopt, MessageParty{QStringLiteral("c1"), QStringLiteral("x"), QLatin1String(subjectType)}, {}};
    return message;
}

// Returns an optional so that a row can hold either a target or std::nullopt and be compared
// directly with what resolve() gives.
std::optional<MessageRouteTarget> target(const char *name, Params path = {}, Params query = {}) {
    return MessageRouteTarget{QLatin1String(name), std::move(path), std::move(query)};
}

// Each message here has the plain "message" event, which names no page by itself, so a target can
// only come from the refer.
TEST(CommunityMessageRoutesTest, ReferLocationsOpenTheirPageWithOnlyTheTab) {
    const CommunityMessageRouteResolver resolver;
    EXPECT_EQ(resolver.routeNames(), (QStringList{"community-detail", "community-console", "community-forum-article",
                                                  "online-work-detail", "social-review-community", "social-my-submissions"}));
    struct Case {
        const char *refer;
        std::optional<MessageRouteTarget> expected;
    };
    // Outer spaces are trimmed and path segments percent-decoded. Of the query only tab survives:
    // "/community/c-night?tab=members&inviteCode=NGHT2345&invite=AB12" becomes id "c-night" with
    // tab "members", and workId is dropped from the submissions link in the same way. The console
    // location opens the detail page, whereas an extra segment after a work id gives no target at
    // all.
    const QList<Case> cases = {
        {"/community/c-1/console", target("community-detail", {{"id", "c-1"}})},
        {"  /community/c-1  ", target("community-detail", {{"id", "c-1"}})},
        {"/community/%E9%9D%92%E7%81%AF", target("community-detail", {{"id", "青灯"}})},
        {"/community/c-night?tab=members&inviteCode=NGHT2345&invite=AB12",
         target("community-detail", {{"id", "c-night"}}, {{"tab", "members"}})},
        {"/community/c-night?inviteCode=NGHT2345", target("community-detail", {{"id", "c-night"}})},
        {"/work/s-1", target("online-work-detail", {{"storeItemId", "s-1"}})},
        {"/work/s-1/x", std::nullopt},
        {"/work/abc/", std::nullopt},
        {"/community-forum-article/a-1?tab=hot", target("community-forum-article", {{"articleId", "a-1"}}, {{"tab", "hot"}})},
        {"/social/review-community", std::nullopt},
        {"/social/review-community/c-9", target("social-review-community", {{"communityId", "c-9"}})},
        {"/social/my-submissions?workId=w-1", target("social-my-submissions")},
        {"/settings/community", std::nullopt},
        {"mailto:x", std::nullopt},
        {"%%", std::nullopt},
        {"/%%", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.refer);
        EXPECT_EQ(resolver.resolve(communityMessage(MessageEvent::message, QString::fromUtf8(c.refer))), c.expected);
    }
}

// Here the refer is mostly a bare id, and the event decides both the page and the parameter that
// the id fills. The same "c1" is a community for one event and an article for another.
TEST(CommunityMessageRoutesTest, EventsAndCommentSubjectsNameTheirPage) {
    const CommunityMessageRouteResolver resolver;
    const QList<MessageEvent> academyEvents = {
        MessageEvent::socialCommunityMemberJoined,           MessageEvent::socialCommunityMemberRoleChanged,
        MessageEvent::socialCommunityOwnerGranted,           MessageEvent::socialCommunityOwnerRevoked,
        MessageEvent::socialCommunityOwnerTransferred,       MessageEvent::socialCommunityOwnerTransferredOut,
        MessageEvent::socialCommunityVerificationApproved,   MessageEvent::socialCommunityVerificationRejected,
        MessageEvent::socialCommunityVerificationNeedsMoreInfo, MessageEvent::socialCommunityMemberRemoved,
        MessageEvent::socialCommunityMemberMuted,            MessageEvent::socialCommunityMemberUnmuted,
        MessageEvent::socialCommunityJoinApproved,           MessageEvent::socialCommunityJoinRejected,
        MessageEvent::socialStoreRecommended};
    for (MessageEvent event : academyEvents) {
        SCOPED_TRACE(messageEventName(event).toStdString());
        EXPECT_EQ(resolver.resolve(communityMessage(event, QStringLiteral(" c1 "))), target("community-detail", {{"id", "c1"}}));
        // A refer that is blank after trimming gives no target, so no page is opened with an empty
        // id.
        EXPECT_EQ(resolver.resolve(communityMessage(event, QStringLiteral("  "))), std::nullopt);
    }
    // For these events the community id travels in the query and the path stays empty. The review
    // page further down takes the same id under the same key, but in the path.
    for (MessageEvent event : {MessageEvent::socialSubmissionReviewing, MessageEvent::socialSubmissionRevisionRequired,
                               MessageEvent::socialSubmissionApproved, MessageEvent::socialSubmissionRejected,
                               MessageEvent::socialStoreDelisted}) {
        SCOPED_TRACE(messageEventName(event).toStdString());
        EXPECT_EQ(resolver.resolve(communityMessage(event, QStringLiteral("c1"))), target("social-my-submissions", {}, {{"communityId", "c1"}}));
    }
    EXPECT_EQ(resolver.resolve(communityMessage(MessageEvent::socialCommunityJoinRequested, QStringLiteral("c1"))),
              target("community-console", {{"id", "c1"}}));
    EXPECT_EQ(resolver.resolve(communityMessage(MessageEvent::socialSubmissionCreated, QStringLiteral("c1"))),
              target("social-review-community", {{"communityId", "c1"}}));
    for (MessageEvent event : {MessageEvent::forumArticleCommented, MessageEvent::forumArticlePinned}) {
        EXPECT_EQ(resolver.resolve(communityMessage(event, QStringLiteral("c1"))), target("community-forum-article", {{"articleId", "c1"}}));
    }
    // These events have no community page, so even a usable id leads nowhere.
    for (MessageEvent event : {MessageEvent::favor, MessageEvent::walletCreditGranted, MessageEvent::message}) {
        EXPECT_EQ(resolver.resolve(communityMessage(event, QStringLiteral("c1"))), std::nullopt);
    }
    // A refer that is a location but no direct route falls through to the event.
    EXPECT_EQ(resolver.resolve(communityMessage(MessageEvent::socialCommunityMemberJoined, QStringLiteral("/work/s-1/x"))),
              target("community-detail", {{"id", "/work/s-1/x"}}));

    struct Subject {
        const char *type;
        std::optional<MessageRouteTarget> expected;
    };
    // Types are matched after trimming and without regard to case, as " STORE_ITEM " and
    // "Forum_Article" show. Two spellings lead to each of the work and article pages, and an
    // unknown type gives no target instead of a default page.
    const QList<Subject> subjects = {
        {" STORE_ITEM ", target("online-work-detail", {{"storeItemId", "c1"}})},
        {"work", target("online-work-detail", {{"storeItemId", "c1"}})},
        {"community", target("community-detail", {{"id", "c1"}})},
        {"Forum_Article", target("community-forum-article", {{"articleId", "c1"}})},
        {"article", target("community-forum-article", {{"articleId", "c1"}})},
        {"chapter", std::nullopt},
        {nullptr, std::nullopt},
    };
    for (const Subject &s : subjects) {
        SCOPED_TRACE(s.type ? s.type : "no subject");
        EXPECT_EQ(resolver.resolve(commentMessage(s.type)), s.expected);
        // Only the event changes, so a reply has to reach the same page as the comment with the
        // same subject.
        MessageItem reply = commentMessage(s.type);
        reply.event = MessageEvent::socialCommentReplied;
        EXPECT_EQ(resolver.resolve(reply), s.expected);
    }
}

// Through the message centre's own checks: a refer whose decoded segment holds "/" or names
// no page opens nothing.
TEST(CommunityMessageRoutesTest, TheCentreRefusesTargetsThatWouldLeaveTheirSegment) {
    const CompositeMessageRouteResolver composite(
        [] { return std::vector<std::shared_ptr<MessageRouteResolver>>{std::make_shared<CommunityMessageRouteResolver>()}; });
    struct Case {
        MessageEvent event;
        const char *refer;
    };
    // "%2F..%2Fsettings" decodes to "/../settings", which placed after "/community/" would climb
    // out to another page. The "/work/a/b" row matters for another reason: the community resolver
    // falls back to the event and takes the whole text as a community id, so the refusal has to
    // come from the composite. An id of ".." is refused although it holds no slash.
    const Case refused[] = {
        {MessageEvent::message, "/community/%2F..%2Fsettings"},
        {MessageEvent::socialCommunityJoinRequested, "/community/%2F..%2Fsettings"},
        {MessageEvent::socialCommunityMemberJoined, "/work/a/b"},
        {MessageEvent::socialCommunityMemberJoined, "/community/.."},
        {MessageEvent::message, "mailto:x"},
        {MessageEvent::message, "%%"},
    };
    for (const Case &c : refused) {
        SCOPED_TRACE(c.refer);
        EXPECT_EQ(composite.resolve(communityMessage(c.event, QString::fromUtf8(c.refer))), std::nullopt);
    }
    // The counterpart to the refusals: an ordinary id passes the same checks, so the rows above do
    // not pass merely because everything is refused.
    EXPECT_EQ(composite.resolve(communityMessage(MessageEvent::socialStoreRecommended, QStringLiteral("c-night"))),
              target("community-detail", {{"id", "c-night"}}));
}

// Gives each action test a seeded community and a signed-in session. Tests that need another user
// or a closed client change that state themselves, after SetUp.
class CommunityMessageActionsTest : public CommunityFixture {
protected:
    void SetUp() override {
        seedCommunity();
        signIn();
    }
    // The default community is the one joinRequest() reads, so a test can perform an action and
    // then check its effect on the same applicant.
    QList<MessageActionSpec> actionsFor(const QString &applicant, const char *communityId = "c-qingdeng") const {
        return provider.actionsFor(communityMessage(MessageEvent::socialCommunityJoinRequested, QLatin1String(communityId), applicant));
    }
    // Reads the fake's stored state, not a response, and returns the first request of that
    // applicant or nullptr. The pointer leads into the fake's own list, so look the request up
    // again after an action instead of keeping it. The community must already be seeded, because
    // the result of byId() is used unchecked.
    const FakeJoinRequest *joinRequest(const QString &applicant) {
        for (const FakeJoinRequest &request : backEnd.community().byId(QStringLiteral("c-qingdeng"))->joinRequests) {
            if (request.applicantUserId == applicant) return &request;
        }
        return nullptr;
    }

    // Created with the fixture, before SetUp runs, and handed neither client nor repository.
    CommunityMessageActionProvider provider;
};

TEST_F(CommunityMessageActionsTest, ApproveDecidesTheApplicantsPendingRequestAndAnAlreadyDecidedOneIsDone) {
    EXPECT_TRUE(provider.actionsFor(communityMessage(MessageEvent::socialCommunityMemberJoined, QStringLiteral("c-qingdeng"),
                                                     QStringLiteral("u-1002")))
                    .isEmpty());
    // Without an applicant or a community id there is nothing to decide on, so blank values yield
    // no buttons instead of buttons that would fail.
    EXPECT_TRUE(actionsFor(QString()).isEmpty());
    EXPECT_TRUE(actionsFor(QStringLiteral("  ")).isEmpty());
    EXPECT_TRUE(actionsFor(QStringLiteral("u-1002"), " ").isEmpty());

    const QList<MessageActionSpec> actions = actionsFor(QStringLiteral(" u-1002 "));
    // Stops the test here if the size is wrong, since at() must not be called beyond the end. The
    // order is part of the contract: the other tests take approve at 0 and reject at 1.
    ASSERT_EQ(actions.size(), 2);
    EXPECT_EQ(actions.at(0).kind, MessageActionKind::approve);
    EXPECT_EQ(actions.at(1).kind, MessageActionKind::reject);
    // Cleared after the actions were built, so the log holds only what performing one sends.
    backEnd.clearLog();
    EXPECT_TRUE(run(actions.at(0).perform()));
    QStringList sent;
    for (const FakeRequest &request : backEnd.requests()) sent << request.method + QLatin1Char(' ') + request.apiPath;
    // The message knows the applicant but not the request's id, so the action first fetches the
    // list, finds "jr-qingdeng-1" for "u-1002" and then posts to that id.
    EXPECT_EQ(sent, (QStringList{"GET /community/c-qingdeng/join-requests", "POST /community/c-qingdeng/join-requests/jr-qingdeng-1/approve"}));
    EXPECT_EQ(joinRequest(QStringLiteral("u-1002"))->status, QStringLiteral("approved"));
    EXPECT_TRUE(backEnd.community().byId(QStringLiteral("c-qingdeng"))->member(QStringLiteral("u-1002")));

    // Decided already (the other action, another device): done, and nothing more is sent.
    backEnd.clearLog();
    EXPECT_TRUE(run(actions.at(1).perform()));
    // The one request is the lookup. It shows the request is no longer pending, so the reject
    // reports success without a POST and the earlier approval stands.
    EXPECT_EQ(backEnd.requests().size(), 1);
    EXPECT_EQ(joinRequest(QStringLiteral("u-1002"))->status, QStringLiteral("approved"));
}

TEST_F(CommunityMessageActionsTest, ARequestBeyondTheFirstPageStaysUnhandledAndRejectSendsNoNote) {
    backEnd.community().addPendingRequests(QStringLiteral("c-qingdeng"), 60);
    // Only one page is searched. An applicant missing from it makes the action fail, unlike a
    // request found already decided, which counts as done; otherwise a request still waiting would
    // pass for handled.
    EXPECT_EQ(failureOf(actionsFor(QStringLiteral("u-applicant-60")).at(0).perform()),
              "state_error: Join request is not on the first page.");
    EXPECT_EQ(joinRequest(QStringLiteral("u-applicant-60"))->status, QStringLiteral("pending"));
    // The status alone would not show whether an approval was attempted, so the log is checked for
    // a POST to this request's own path.
    EXPECT_TRUE(backEnd.requests(QStringLiteral("POST"), QStringLiteral("/community/c-qingdeng/join-requests/") +
                                                          joinRequest(QStringLiteral("u-applicant-60"))->id + QStringLiteral("/approve"))
                    .isEmpty());

    // Copied as a string before the action runs, so the path below does not depend on a pointer
    // into the fake's list.
    const QString id = joinRequest(QStringLiteral("u-applicant-3"))->id;
    EXPECT_TRUE(run(actionsFor(QStringLiteral("u-applicant-3")).at(1).perform()));
    // The body is compared byte for byte: the note key must be present with a null value, neither
    // left out nor sent as an empty string.
    EXPECT_EQ(backEnd.last(QStringLiteral("POST"), QStringLiteral("/community/c-qingdeng/join-requests/") + id + QStringLiteral("/reject")).body,
              QByteArray(R"({"note":null})"));
    EXPECT_EQ(joinRequest(QStringLiteral("u-applicant-3"))->status, QStringLiteral("rejected"));

    // Not the academy's manager: the server refuses and the action fails.
    signIn("u-1002");
    // Uses an applicant whom no earlier step has decided, so the failure comes from the signed-in
    // user's lack of rights and not from the state of the request.
    EXPECT_EQ(failureOf(actionsFor(QStringLiteral("u-applicant-4")).at(0).perform()), "forbidden: forbidden");
}

TEST_F(CommunityMessageActionsTest, WithoutALiveRepositoryNothingIsOffered) {
    // Taken while the service is still alive and kept to the end, where they are performed after
    // it has gone.
    const QList<MessageActionSpec> held = actionsFor(QStringLiteral("u-1002"));
    ASSERT_EQ(held.size(), 2);
    // Its client closed, as the registry's disposal does.
    client->close();
    EXPECT_TRUE(actionsFor(QStringLiteral("u-1002")).isEmpty());
    // Made again over an open client, and then gone with its last owner.
    client = std::make_shared<InkvaleSocialClient>(config, session, tokens, InkvaleSocialClientOptions{AppClock::system(), 15000, 1});
    // The repository is built over the client, so the new client has to exist first. The
    // assignment also drops the fixture's hold on the old repository.
    repository = InkvaleCommunityRepository::create(client);
    // The same provider object offers both actions again, so it is not tied to the repository that
    // was current when it first answered.
    EXPECT_EQ(actionsFor(QStringLiteral("u-1002")).size(), 2);
    repository.reset();
    // Resetting the fixture's pointer is enough to end the instance, which shows that the provider
    // keeps no owning reference to it.
    EXPECT_EQ(InkvaleCommunityRepository::latestInstance(), nullptr);
    EXPECT_TRUE(actionsFor(QStringLiteral("u-1002")).isEmpty());
    // An action kept from before fails rather than deciding through a dead service.
    EXPECT_EQ(failureOf(held.at(0).perform()), "state_error: The community service is closed.");
    // The kept approve action changed nothing at the back end, so the request can still be decided
    // later.
    EXPECT_EQ(joinRequest(QStringLiteral("u-1002"))->status, QStringLiteral("pending"));
}

} // namespace
