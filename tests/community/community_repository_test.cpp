/*
 * Runs a community repository and a notice repository against a scripted back end and checks both
 * directions of the traffic: the exact requests that go out, and the values or error texts that
 * come back. The broad checks are tables of deferred calls, looped over with one scripted reply or
 * one expected failure per row. The later tests seed the back end with academies and walk through
 * sign-in, joining, approving, muting and leaving, where each step builds on the state the
 * previous one left. Failures are compared as one string, the error code, a colon and the message,
 * which failureOf makes from the thrown error.
 */
#include "community_fixture.h"

#include "features/community/data/inkvale_community_notice_repository.h"
#include "features/social_core/domain/social_json_readers.h"

#include <gtest/gtest.h>

using namespace inkvale;
using namespace inkvale::test;
using Reply = FakeBackEnd::Reply;
using Query = QList<std::pair<QString, QString>>;

namespace {

// Awaits an operation and drops its value, so that operations with different result types fit the
// one Task<> signature the tables store. The task is taken by value and so lives in this
// coroutine's own frame until it is done. An exception from the operation still passes through the
// co_await to the caller, which the failure tables depend on.
template <typename T>
QCoro::Task<> discard(QCoro::Task<T> task) {
    // The move is needed because a task is a move-only owner of its coroutine.
    co_await std::move(task);
}

// Every shape an operation reads, so each row of the request table succeeds.
Json everyShape() {
    // The keys do not disturb each other: a reader takes the one it needs, such as "item" for a
    // single academy or "items" with "total" for a page, and ignores the rest. An operation that
    // reads a further required key needs it added here, or its row in the request table throws.
    return Json{{"item", {{"id", "x"}}},
                {"items", Json::array()},
                {"total", 0},
                {"summary", Json::object()},
                {"recommended", {{"items", Json::array()}}},
                {"latest", {{"items", Json::array()}}}};
}

// Builds the academy used by both create and update; the id is the only difference. Without an
// argument the id is absent. Passing QString() gives an id that is present but empty, which is a
// separate case for the update check.
CommunityUpsertDraft demoDraft(std::optional<QString> id = std::nullopt) {
    CommunityUpsertDraft draft;
    draft.id = std::move(id);
    draft.category = QStringLiteral("literary");
    // The spaces around the name are deliberate. The expected request body holds the name without
    // them, so this draft also proves that the repository trims it before sending.
    draft.name = QStringLiteral(" 青灯书院 ");
    draft.description = QStringLiteral("夜读");
    draft.joinType = QStringLiteral("invite");
    return draft;
}

class CommunityRepositoryTest : public CommunityFixture {};

// Pins the wire format of the repository. Signing in comes first because many of these operations
// refuse to send anything without a session, and because each request is expected to carry the
// bearer token.
TEST_F(CommunityRepositoryTest, EveryOperationSendsItsMethodPathQueryAndExactBody) {
    signIn();
    struct Row {
        const char *name;
        // A factory and not a finished task, so the operation is created inside the loop, after
        // the log has been cleared and the reply for its path has been scripted.
        std::function<QCoro::Task<>()> call;
        const char *method;
        const char *path;
        // An ordered list of pairs, compared as such: the same parameters in another order fail
        // the row.
        Query query;
        // The exact body; none for a request without one.
        const char *body;
    };
    // A local copy that the lambdas can capture by value; a fixture member could be reached from
    // them only through this.
    const auto r = repository;
    // Compared byte for byte, so the key order and the explicit nulls count as much as the values.
    // Fields that the draft leaves untouched are still sent, for example "coverSource":"default"
    // and "isPublic":false.
    const QString upsert =
        QStringLiteral(R"({"kind":"novel_circle","category":"literary","name":"青灯书院","description":"夜读","avatarUrl":null,)"
                       R"("coverId":null,"coverUrl":null,"coverSource":"default","joinType":"invite","isPublic":false})");
    // The create and update rows keep bare pointers into this buffer. It has to be declared
    // outside the table, stay unmodified and live as long as the rows are used.
    const QByteArray upsertBody = upsert.toUtf8();
    // Rows come in groups that show one rule from several sides. Paging is turned into an offset:
    // page 3 of size 10 gives skip (3 - 1) * 10 = 20, and the default first page gives 0. Ids are
    // escaped into a single path segment, so "a/b" becomes a%2Fb. A blank search drops the
    // parameter, while "青灯 " keeps its trailing space. An invite code is trimmed and upper-cased,
    // " abcdefgh " to ABCDEFGH. The size given to the viewer's own list is not sent at all.
    const QList<Row> rows = {
        {"academy", [r] { return discard(r->getCommunity(QStringLiteral("c-qingdeng"))); }, "GET", "/community/c-qingdeng", {}, nullptr},
        {"an id with a slash", [r] { return discard(r->getCommunity(QStringLiteral("a/b"))); }, "GET", "/community/a%2Fb", {}, nullptr},
        {"an id with a query", [r] { return discard(r->getCommunity(QStringLiteral("x?y"))); }, "GET", "/community/x%3Fy", {}, nullptr},
        {"policy", [r] { return discard(r->getCommunityPolicySnapshot(QStringLiteral("c-1"))); }, "GET",
         "/community/c-1/policy-snapshot", {}, nullptr},
        {"home", [r] { return discard(r->findHomeFeed()); }, "GET", "/community/home",
         {{"recommendedSize", "6"}, {"latestSize", "12"}}, nullptr},
        {"overview", [r] { return discard(r->getPublicOverview()); }, "GET", "/community/public-overview", {}, nullptr},
        {"public hot page 3", [r] { return discard(r->listPublicCommunities(CommunityAllianceMode::hot, 3, 10)); }, "GET",
         "/community/public", {{"kind", "novel_circle"}, {"sort", "hot"}, {"take", "10"}, {"skip", "20"}}, nullptr},
        {"public default", [r] { return discard(r->listPublicCommunities(CommunityAllianceMode::latest)); }, "GET",
         "/community/public", {{"kind", "novel_circle"}, {"sort", "latest"}, {"take", "10"}, {"skip", "0"}}, nullptr},
        {"search blank", [r] { return discard(r->searchCommunities(QStringLiteral("  "))); }, "GET", "/community/public",
         {{"kind", "novel_circle"}, {"take", "20"}, {"skip", "0"}}, nullptr},
        {"search", [r] { return discard(r->searchCommunities(QStringLiteral("青灯 "))); }, "GET", "/community/public",
         {{"kind", "novel_circle"}, {"search", "青灯 "}, {"take", "20"}, {"skip", "0"}}, nullptr},
        {"mine", [r] { return discard(r->listMineCommunities(20)); }, "GET", "/community/mine", {{"kind", "novel_circle"}}, nullptr},
        {"invite code", [r] { return discard(r->resolveInviteCode(QStringLiteral(" abcdefgh "))); }, "GET",
         "/community/resolve-invite/ABCDEFGH", {}, nullptr},
        {"create", [r] { return discard(r->createCommunity(demoDraft())); }, "POST", "/community", {}, upsertBody.constData()},
        {"update", [r] { return discard(r->updateCommunity(demoDraft(QStringLiteral("c-1")))); }, "PUT", "/community/c-1", {},
         upsertBody.constData()},
        {"cover",
         [r] {
             // The arguments are id, cover id, cover source and cover URL, whereas the body starts
             // with the source. The absent URL is written as null and not left out, unlike the
             // blank inviter code of a join, whose key disappears.
             return discard(r->updateCommunityCover(QStringLiteral("c-1"), QStringLiteral("preset:color:tint4"),
                                                    QStringLiteral("custom"), std::nullopt));
         },
         "PUT", "/community/c-1", {}, R"({"coverSource":"custom","coverId":"preset:color:tint4","coverUrl":null})"},
        {"dissolve", [r] { return r->dissolveCommunity(QStringLiteral("c-1")); }, "DELETE", "/community/c-1", {}, nullptr},
        {"join with an inviter", [r] { return r->joinCommunity(QStringLiteral("c-1"), std::nullopt, QStringLiteral(" ab12 ")); },
         "POST", "/community/c-1/join", {}, R"({"inviteCode":null,"inviterCode":"AB12"})"},
        {"join with a code",
         [r] { return r->joinCommunity(QStringLiteral("c-1"), QStringLiteral("QDSY2345"), QStringLiteral("   ")); }, "POST",
         "/community/c-1/join", {}, R"({"inviteCode":"QDSY2345"})"},
        {"leave", [r] { return r->leaveCommunity(QStringLiteral("c-1")); }, "POST", "/community/c-1/leave", {}, "{}"},
        {"members", [r] { return discard(r->listMembers(QStringLiteral("c-1"))); }, "GET", "/community/c-1/members",
         {{"take", "50"}, {"skip", "0"}}, nullptr},
        {"active members", [r] { return discard(r->listActiveMembers(QStringLiteral("c-1"), 12)); }, "GET",
         "/community/c-1/members", {{"take", "12"}, {"skip", "0"}, {"sort", "active"}}, nullptr},
        {"role", [r] { return discard(r->setMemberRole(QStringLiteral("c-1"), QStringLiteral("editor"), QStringLiteral("u-2"))); },
         "POST", "/community/c-1/members/u-2/role", {}, R"({"role":"editor"})"},
        {"unmute", [r] { return r->muteMember(QStringLiteral("c-1"), QStringLiteral("u-2"), std::nullopt); }, "POST",
         "/community/c-1/members/u-2/mute", {}, R"({"until":null})"},
        {"remove", [r] { return r->removeMember(QStringLiteral("c-1"), QStringLiteral("u-2")); }, "DELETE",
         "/community/c-1/members/u-2", {}, nullptr},
        {"transfer", [r] { return r->transferPrimaryOwner(QStringLiteral("c-1"), QStringLiteral("u-2")); }, "POST",
         "/community/c-1/owner/transfer", {}, R"({"userId":"u-2"})"},
        {"join requests", [r] { return discard(r->listJoinRequests(QStringLiteral("c-1"))); }, "GET",
         "/community/c-1/join-requests", {{"status", "pending"}}, nullptr},
        {"approve", [r] { return r->approveJoinRequest(QStringLiteral("c-1"), QStringLiteral("r-1")); }, "POST",
         "/community/c-1/join-requests/r-1/approve", {}, "{}"},
        {"reject", [r] { return r->rejectJoinRequest(QStringLiteral("c-1"), QStringLiteral("r-1")); }, "POST",
         "/community/c-1/join-requests/r-1/reject", {}, R"({"note":null})"},
        {"reject with a note", [r] { return r->rejectJoinRequest(QStringLiteral("c-1"), QStringLiteral("r-1"), QStringLiteral("重复")); },
         "POST", "/community/c-1/join-requests/r-1/reject", {}, R"({"note":"重复"})"},
        {"verification", [r] { return discard(r->getCommunityVerification(QStringLiteral("c-1"))); }, "GET",
         "/community/c-1/verification", {}, nullptr},
        {"apply for verification",
         [r] {
             // The subject name and the proof URL are given with outer spaces and expected without
             // them; the contact and the plan are given without any, so this row shows nothing
             // about trimming those two.
             return discard(r->submitCommunityVerification(
                 QStringLiteral("c-1"), CommunityVerificationDraft{QStringLiteral(" 青灯 "), QStringLiteral("a@b.c"),
                                                                   QStringLiteral("共写"), QStringLiteral(" https://p ")}));
         },
         "POST", "/community/c-1/verification", {}, R"({"subjectName":"青灯","contact":"a@b.c","plan":"共写","proofUrl":"https://p"})"},
        {"verification requests", [r] { return discard(r->listCommunityVerificationRequests(std::nullopt)); }, "GET",
         "/community/verification/requests", {{"take", "20"}, {"skip", "0"}}, nullptr},
        {"pending verification requests", [r] { return discard(r->listCommunityVerificationRequests(QStringLiteral("pending"))); },
         "GET", "/community/verification/requests", {{"status", "pending"}, {"take", "20"}, {"skip", "0"}}, nullptr},
        {"review",
         [r] {
             // The first argument is the note and the second the request id. A note of spaces only
             // is sent as null, the same as no note.
             return discard(r->reviewCommunityVerification(QStringLiteral("  "), QStringLiteral("v-1"), QStringLiteral("approved")));
         },
         "POST", "/community/verification/v-1/review", {}, R"({"status":"approved","note":null})"},
        {"public application", [r] { return discard(r->getPublicApplication(QStringLiteral("c-1"))); }, "GET",
         "/community/c-1/public-application", {}, nullptr},
        {"go private", [r] { return discard(r->setPublicApplication(QStringLiteral("c-1"), false, QStringLiteral("open"))); }, "POST",
         "/community/c-1/public-application", {}, R"({"isPublic":false})"},
        {"go public", [r] { return discard(r->setPublicApplication(QStringLiteral("c-1"), true, QStringLiteral(" review "))); },
         "POST", "/community/c-1/public-application", {}, R"({"isPublic":true,"joinType":"review"})"},
        {"follow", [r] { return r->followAuthor(QStringLiteral(" u-1002 ")); }, "PUT", "/social/store/authors/u-1002/follow", {},
         R"({"appId":"plumet"})"},
        {"follow an odd id", [r] { return r->followAuthor(QStringLiteral("a/b")); }, "PUT", "/social/store/authors/a%2Fb/follow",
         {}, R"({"appId":"plumet"})"},
        {"unfollow", [r] { return r->unfollowAuthor(QStringLiteral("u-1002")); }, "DELETE",
         "/social/store/authors/u-1002/follow", {{"appId", "plumet"}}, nullptr},
    };
    // The rows share one back end and one session, so each iteration resets what it measures and
    // scripts its own answer before the call runs.
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // Without this the log would also hold the requests of earlier rows, and the check for
        // exactly one request would fail from the second row on.
        backEnd.clearLog();
        backEnd.script(QLatin1String(row.method), QLatin1String(row.path), {Reply::json(200, everyShape())});
        EXPECT_NO_THROW(run(row.call()));
        const QList<FakeRequest> sent = backEnd.requests();
        // ASSERT and not EXPECT, since first() on an empty list is not allowed. The count also
        // proves that no operation makes a second request behind the scenes, the home feed
        // included.
        ASSERT_EQ(sent.size(), 1);
        const FakeRequest &request = sent.first();
        EXPECT_EQ(request.method, QLatin1String(row.method));
        EXPECT_EQ(request.apiPath, QLatin1String(row.path));
        EXPECT_EQ(request.queryItems, row.query);
        // A null pointer in the row stands for an empty body. That differs from operations such as
        // leave and approve, which have nothing to say but still post an empty object, "{}".
        EXPECT_EQ(request.body, row.body ? QByteArray(row.body) : QByteArray());
        // Holds for public reads as well: once signed in, the token goes along with every row of
        // the table, whether or not the operation demands a session.
        EXPECT_TRUE(request.bearer());
    }

    // Blank author ids send nothing.
    backEnd.clearLog();
    // These calls return normally and do not throw, so a blank author id is a silent no-op. Blank
    // academy and request ids, in contrast, are errors.
    run(repository->followAuthor(QStringLiteral("   ")));
    run(repository->unfollowAuthor(QString()));
    EXPECT_TRUE(backEnd.requests().isEmpty());
}

// There is deliberately no sign-in here. The refusal has to come from the repository itself, with
// the name of the action in front, and the back end must not see a single request by the end.
TEST_F(CommunityRepositoryTest, SignedOutWritesFailWithTheirLabelBeforeAnyRequest) {
    struct Row {
        const char *label;
        std::function<QCoro::Task<>()> call;
    };
    const auto r = repository;
    const QString c = QStringLiteral("c-1");
    // Writes on an academy carry a label of their own. The last five rows, three protected reads
    // plus follow and unfollow, share the general label "该操作", so the trace alone does not tell
    // those apart.
    const QList<Row> rows = {
        {"创建书院", [r] { return discard(r->createCommunity(demoDraft())); }},
        {"编辑书院", [r] { return discard(r->updateCommunity(demoDraft(QStringLiteral("c-1")))); }},
        {"更换书院封面", [r, c] { return discard(r->updateCommunityCover(c, std::nullopt, std::nullopt, std::nullopt)); }},
        {"解散书院", [r, c] { return r->dissolveCommunity(c); }},
        {"加入书院", [r, c] { return r->joinCommunity(c); }},
        {"退出书院", [r, c] { return r->leaveCommunity(c); }},
        {"管理书院成员", [r, c] { return discard(r->setMemberRole(c, QStringLiteral("member"), QStringLiteral("u-2"))); }},
        {"禁言成员", [r, c] { return r->muteMember(c, QStringLiteral("u-2"), QDateTime::currentDateTime()); }},
        {"移除成员", [r, c] { return r->removeMember(c, QStringLiteral("u-2")); }},
        {"转移院长", [r, c] { return r->transferPrimaryOwner(c, QStringLiteral("u-2")); }},
        {"通过加入申请", [r, c] { return r->approveJoinRequest(c, QStringLiteral("r")); }},
        {"拒绝加入申请", [r, c] { return r->rejectJoinRequest(c, QStringLiteral("r")); }},
        {"申请书院认证", [r, c] { return discard(r->submitCommunityVerification(c, {})); }},
        {"审核书院认证", [r] { return discard(r->reviewCommunityVerification(std::nullopt, QStringLiteral("v"), QStringLiteral("approved"))); }},
        {"申请公开书院", [r, c] { return discard(r->setPublicApplication(c, true, QStringLiteral("open"))); }},
        {"该操作", [r, c] { return discard(r->listJoinRequests(c)); }},
        {"该操作", [r, c] { return discard(r->getCommunityVerification(c)); }},
        {"该操作", [r] { return discard(r->listCommunityVerificationRequests(std::nullopt)); }},
        {"该操作", [r] { return r->followAuthor(QStringLiteral("u-1002")); }},
        {"该操作", [r] { return r->unfollowAuthor(QStringLiteral("u-1002")); }},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.label);
        // The label is placed directly before the fixed sentence. The first row, for example,
        // expects "auth_required: 创建书院需要先登录。".
        EXPECT_EQ(failureOf(row.call()), "auth_required: " + std::string(row.label) + "需要先登录。");
    }
    // Signed out, the viewer has no academies, and nobody is asked.
    const SocialPagedResponse<CommunityListItem> mine = run(repository->listMineCommunities(50));
    // A size of 50 was asked for, yet the empty page reports page 1 with size 10: the signed-out
    // result is a fixed value and does not echo the argument.
    EXPECT_EQ(mine, (SocialPagedResponse<CommunityListItem>{{}, 0, 1, 10}));
    // An update without id fails on that first, signed in or not.
    EXPECT_EQ(failureOf(repository->updateCommunity(demoDraft())), "state_error: Missing community id for update.");
    // Here the optional does hold a value, an empty string. It has to count as missing too,
    // because testing only for presence would let an empty id through to the path.
    EXPECT_EQ(failureOf(repository->updateCommunity(demoDraft(QString()))), "state_error: Missing community id for update.");
    // The log is not cleared anywhere in this test, so this one check covers all the calls above.
    EXPECT_TRUE(backEnd.requests().isEmpty());
}

// Covers ids that escaping cannot rescue. "." and ".." contain nothing to escape but are resolved
// as path steps in a URL, and a blank id leaves its segment empty, so DELETE or PUT could reach a
// different resource. The session is needed so that the writes get past the sign-in check and fail
// on the id.
TEST_F(CommunityRepositoryTest, IdsThatWouldNameAnotherPathFailBeforeSending) {
    signIn();
    const auto r = repository;
    // The bad id is tried in different positions: as the academy, the member, the request, the
    // author and the review id. A check on only the first segment of a path would not satisfy
    // these rows.
    const QList<std::pair<const char *, std::function<QCoro::Task<>()>>> rows = {
        {"..", [r] { return discard(r->getCommunity(QStringLiteral(".."))); }},
        {"empty", [r] { return discard(r->getCommunity(QString())); }},
        {"blank", [r] { return discard(r->getCommunity(QStringLiteral("  "))); }},
        {"blank policy", [r] { return discard(r->getCommunityPolicySnapshot(QStringLiteral(" "))); }},
        {". join", [r] { return r->joinCommunity(QStringLiteral(".")); }},
        {".. member", [r] { return discard(r->setMemberRole(QStringLiteral("c-1"), QStringLiteral("member"), QStringLiteral(".."))); }},
        {"blank request", [r] { return r->approveJoinRequest(QStringLiteral("c-1"), QStringLiteral(" ")); }},
        {".. code", [r] { return discard(r->resolveInviteCode(QStringLiteral(".."))); }},
        {".. author", [r] { return r->followAuthor(QStringLiteral("..")); }},
        {".. review", [r] { return discard(r->reviewCommunityVerification(std::nullopt, QStringLiteral(".."), QStringLiteral("x"))); }},
    };
    for (const auto &[name, call] : rows) {
        SCOPED_TRACE(name);
        // Only the code is compared; "path_segment_invalid:" is 21 characters long, and the
        // message after it is left open.
        EXPECT_EQ(failureOf(call()).substr(0, 21), "path_segment_invalid:");
    }
    // A blank code has its own error, raised ahead of the path check. ".." in the table is not
    // blank after trimming, so it gets as far as the path error instead.
    EXPECT_EQ(failureOf(repository->resolveInviteCode(QStringLiteral("   "))),
              "invite_code_required: Invite code is required.");
    // The status is not part of the text compared above, so the exception itself is caught to read
    // it. No server takes part: the 400 is set on the client side.
    try {
        run(repository->resolveInviteCode(QString()));
    } catch (const SocialApiException &error) {
        EXPECT_EQ(error.statusCode(), 400);
    }
    EXPECT_TRUE(backEnd.requests().isEmpty());
}

// Each answer has status 200 but lacks what its operation needs. The point is that the reader
// names the missing part in its own words, so that a broken endpoint can be told from the error
// text alone.
TEST_F(CommunityRepositoryTest, AnswersWithoutTheirShapeFailWithTheirOwnMessage) {
    signIn();
    struct Row {
        const char *method;
        const char *path;
        Json answer;
        std::function<QCoro::Task<>()> call;
        const char *expected;
    };
    const auto r = repository;
    // All three common keys are present with the wrong type: an object where a list belongs, and
    // strings where objects belong. Together with the empty object in other rows, this separates
    // "key is there but unusable" from "key is absent"; both must end in the same kind of error.
    const Json itemsObject{{"items", Json::object()}, {"item", "x"}, {"summary", "x"}};
    const auto c = QStringLiteral("c-1");
    // A few rows go deeper than the outer shape. A workCount of "12" is a string and is refused,
    // not converted, and the message names the field. An applicant of 3 fails the whole list of
    // join requests, not just its entry. The answer for the invite code is a bare array, so it
    // cannot be asked for an "item" key at all.
    const QList<Row> rows = {
        {"GET", "/community/c-1", Json::object(), [r, c] { return discard(r->getCommunity(c)); }, "Missing community item."},
        {"GET", "/community/c-1", itemsObject, [r, c] { return discard(r->getCommunity(c)); }, "Missing community item."},
        {"GET", "/community/public-overview", itemsObject, [r] { return discard(r->getPublicOverview()); },
         "Missing public community overview."},
        {"GET", "/community/public-overview", Json{{"summary", {{"workCount", "12"}}}}, [r] { return discard(r->getPublicOverview()); },
         "Invalid public community overview: workCount"},
        {"GET", "/community/public", itemsObject,
         [r] { return discard(r->listPublicCommunities(CommunityAllianceMode::recommended)); }, "Missing paged items: items"},
        {"GET", "/community/mine", itemsObject, [r] { return discard(r->listMineCommunities(10)); }, "Missing community items."},
        {"GET", "/community/resolve-invite/AB", Json::array({1}), [r] { return discard(r->resolveInviteCode(QStringLiteral("ab"))); },
         "Missing community item."},
        {"POST", "/community", itemsObject, [r] { return discard(r->createCommunity(demoDraft())); }, "Missing community item."},
        {"PUT", "/community/c-1", Json::object(), [r] { return discard(r->updateCommunity(demoDraft(QStringLiteral("c-1")))); },
         "Missing community item."},
        {"PUT", "/community/c-1", Json::object(),
         [r, c] { return discard(r->updateCommunityCover(c, std::nullopt, std::nullopt, std::nullopt)); }, "Missing community item."},
        {"GET", "/community/c-1/members", itemsObject, [r, c] { return discard(r->listMembers(c)); }, "Missing community members."},
        {"GET", "/community/c-1/members", Json::object(), [r, c] { return discard(r->listActiveMembers(c, 12)); },
         "Missing active community members."},
        {"POST", "/community/c-1/members/u-2/role", itemsObject,
         [r, c] { return discard(r->setMemberRole(c, QStringLiteral("member"), QStringLiteral("u-2"))); },
         "Missing community member item."},
        {"GET", "/community/c-1/join-requests", itemsObject, [r, c] { return discard(r->listJoinRequests(c)); },
         "Missing community join request items."},
        {"GET", "/community/c-1/join-requests", Json{{"items", Json::array({Json{{"applicant", 3}}})}},
         [r, c] { return discard(r->listJoinRequests(c)); }, "Invalid join request applicant."},
        {"GET", "/community/c-1/verification", itemsObject, [r, c] { return discard(r->getCommunityVerification(c)); },
         "Missing community verification item."},
        {"POST", "/community/c-1/verification", Json::object(), [r, c] { return discard(r->submitCommunityVerification(c, {})); },
         "Missing community verification item."},
        {"GET", "/community/verification/requests", itemsObject,
         [r] { return discard(r->listCommunityVerificationRequests(std::nullopt)); }, "Missing paged items: items"},
        {"POST", "/community/verification/v-1/review", Json::object(),
         [r] { return discard(r->reviewCommunityVerification(std::nullopt, QStringLiteral("v-1"), QStringLiteral("x"))); },
         "Missing community verification item."},
    };
    for (const Row &row : rows) {
        // Several rows share a path, so the trace adds the method and the expected message to tell
        // them apart.
        SCOPED_TRACE(std::string(row.method) + " " + row.path + " " + row.expected);
        backEnd.script(QLatin1String(row.method), QLatin1String(row.path), {Reply::json(200, row.answer)});
        EXPECT_EQ(failureOf(row.call()), std::string("malformed_response: ") + row.expected);
    }

    // The reads that turn a malformed answer into nothing.
    backEnd.script(QStringLiteral("GET"), QStringLiteral("/community/public"), {Reply::json(200, itemsObject)});
    // The same path and the same answer made listPublicCommunities throw in the table above. A
    // search treats it as no hits.
    EXPECT_TRUE(run(repository->searchCommunities(QStringLiteral("青灯"))).isEmpty());
    // Two replies for the two calls below: first no "item" key, then an explicit null. Both mean
    // there is no verification yet, whereas an item of the wrong type, such as the string in the
    // table, is an error.
    backEnd.script(QStringLiteral("GET"), QStringLiteral("/community/c-1/verification"),
                   {Reply::json(200, Json::object()), Reply::json(200, Json{{"item", nullptr}})});
    EXPECT_EQ(run(repository->getCommunityVerification(c)), std::nullopt);
    EXPECT_EQ(run(repository->getCommunityVerification(c)), std::nullopt);
    // A well-formed feed as the base. Each copy below breaks one part only, so a result of nothing
    // can be put down to that part.
    const Json home{{"summary", Json::object()}, {"recommended", {{"items", Json::array()}}}, {"latest", {{"items", Json::array()}}}};
    Json withoutLatest = home;
    withoutLatest.erase("latest");
    Json latestItemsObject = home;
    latestItemsObject["latest"]["items"] = Json::object();
    Json badSummary = home;
    badSummary["summary"]["postCount"] = "860";
    // The feed is all or nothing: a missing section, a wrong type inside a section, a number sent
    // as text, a server error and a top-level array all lead to the same empty result, and none of
    // them throws.
    for (const Reply &answer : {Reply::json(200, withoutLatest), Reply::json(200, latestItemsObject), Reply::json(200, badSummary),
                                Reply::json(500, Json{{"error", "down"}}), Reply::json(200, Json::array())}) {
        // The answer is queued three times, so that a repeated request would meet the same answer
        // again.
        backEnd.script(QStringLiteral("GET"), QStringLiteral("/community/home"), {answer, answer, answer});
        EXPECT_EQ(run(repository->findHomeFeed()), std::nullopt);
    }
}

TEST_F(CommunityRepositoryTest, HostileAnswersFailAsErrorsNotCrashes) {
    signIn();
    QByteArray deep = "{\"item\":{\"name\":";
    // The brackets balance, so this is well-formed JSON and its only oddity is a depth of 100000.
    // A parser or destructor that recurses once per level could exhaust the stack, which would end
    // the whole test program and not just this test.
    deep += QByteArray(100000, '[') + QByteArray(100000, ']') + "}}";
    backEnd.script(QStringLiteral("GET"), QStringLiteral("/community/c-1"), {Reply::text(200, deep, "application/json")});
    // Any error will do here; "no failure" is the text failureOf gives when nothing was thrown.
    EXPECT_NE(failureOf(repository->getCommunity(QStringLiteral("c-1"))), "no failure");

    // Valid JSON with one string of 20 * 1024 * 1024 = 20971520 characters. Size is the only
    // ground for refusing it, and the code checked below is the one for that.
    const QByteArray huge = "{\"item\":{\"name\":\"" + QByteArray(20 * 1024 * 1024, 'x') + "\"}}";
    backEnd.script(QStringLiteral("GET"), QStringLiteral("/community/c-2"), {Reply::text(200, huge, "application/json")});
    try {
        run(repository->getCommunity(QStringLiteral("c-2")));
        ADD_FAILURE() << "read a 20 MiB answer";
    } catch (const SocialApiException &error) {
        EXPECT_EQ(error.clientCode(), QStringLiteral("response_too_large"));
    }
    // "data" where "item" belongs, a list of lists: an academy without anything.
    backEnd.script(QStringLiteral("GET"), QStringLiteral("/community/c-3"),
                   {Reply::json(200, Json{{"item", {{"name", Json::array({Json::array()})}, {"sortOrder", 1e300}}}})});
    // Single fields of the wrong type fall back to their defaults, unlike the overview counters,
    // which throw. 1e300 is a valid JSON number but far outside the range of an int, and
    // converting it directly would be undefined behaviour in C++, so the reader has to check the
    // range and yields 0.
    const CommunityListItem odd = run(repository->getCommunity(QStringLiteral("c-3")));
    EXPECT_EQ(odd.name, QString());
    EXPECT_EQ(odd.sortOrder, 0);
}

// Reads seeded data instead of hand-written replies, first without a session and then with one, to
// show which parts of the feed depend on the viewer.
TEST_F(CommunityRepositoryTest, TheHomeFeedAndTheViewersAcademiesComeFromTheServer) {
    seedCommunity();
    // Signed out: no bearer token and no academies of one's own.
    std::optional<CommunityHomeFeed> feed = run(repository->findHomeFeed());
    ASSERT_TRUE(feed);
    EXPECT_FALSE(backEnd.last(QStringLiteral("GET"), QStringLiteral("/community/home")).bearer());
    EXPECT_EQ(feed->summary, (CommunityPublicOverview{18, 12345, 860, 1050000}));
    EXPECT_EQ(feed->recommended.items.size(), 5);
    // The page size is the 6 that was requested, not the number of items received, which is 5.
    EXPECT_EQ(feed->recommended.pageSize, 6);
    EXPECT_EQ(feed->latest.items.size(), 12);
    // The total counts what exists on the server, so it may exceed the 12 items that fit the
    // requested size.
    EXPECT_EQ(feed->latest.total, 17);
    EXPECT_TRUE(feed->mine.isEmpty());

    signIn();
    feed = run(repository->findHomeFeed());
    ASSERT_TRUE(feed);
    QStringList mine;
    for (const CommunityListItem &item : feed->mine) mine << item.id;
    // The feed is fetched with a single request, as the request table proves, so this list arrives
    // within the home answer and is not a second call to the viewer's own list.
    EXPECT_EQ(mine, (QStringList{"c-qingdeng", "c-night"}));
    EXPECT_EQ(feed->mine.first().myRole, QStringLiteral("owner"));
    EXPECT_EQ(feed->mine.first().inviteCode, QStringLiteral("QDSY2345"));
    // The second academy comes without an invite code, and the absence is kept as an empty
    // optional, not as an empty string.
    EXPECT_EQ(feed->mine.last().inviteCode, std::nullopt);
    // The flag stays set for the rest of the test, so further reads of the home feed belong above
    // this line.
    backEnd.community().homeBroken = true;
    EXPECT_EQ(run(repository->findHomeFeed()), std::nullopt);

    // The viewer's list is cut to the page asked for, counting everything received.
    Json many = Json::array();
    // The entries carry nothing but an id, c-0 to c-34, which is enough to see where the list is
    // cut: with 20 kept, the last one is c-19. The cut is made by the repository, since the
    // request does not mention a size.
    for (int index = 0; index < 35; ++index) many.push_back(Json{{"id", QStringLiteral("c-%1").arg(index).toStdString()}});
    backEnd.script(QStringLiteral("GET"), QStringLiteral("/community/mine"), {Reply::json(200, Json{{"items", many}})});
    const SocialPagedResponse<CommunityListItem> page = run(repository->listMineCommunities(20));
    EXPECT_EQ(page.items.size(), 20);
    EXPECT_EQ(page.items.last().id, QStringLiteral("c-19"));
    EXPECT_EQ(page.total, 35);
    EXPECT_EQ(page.page, 1);
    EXPECT_EQ(page.pageSize, 20);

    // Page 2 of size 5 asks for 5 items after skipping 5. The total stays 17, as it does not
    // depend on the page.
    const SocialPagedResponse<CommunityListItem> hot = run(repository->listPublicCommunities(CommunityAllianceMode::hot, 2, 5));
    EXPECT_EQ(hot.items.size(), 5);
    EXPECT_EQ(hot.total, 17);
    EXPECT_EQ(hot.page, 2);
    EXPECT_EQ(run(repository->searchCommunities(QStringLiteral("Harbour"))).first().name, QStringLiteral("Harbour Writers' Circle"));
    // Works only because the code is trimmed and upper-cased to NGHT2345 on its way into the path.
    EXPECT_EQ(run(repository->resolveInviteCode(QStringLiteral(" nght2345 "))).id, QStringLiteral("c-night"));
    EXPECT_EQ(failureOf(repository->resolveInviteCode(QStringLiteral("zzzz2345"))), "invite_code_not_found: 邀请码无效。");
    EXPECT_EQ(failureOf(repository->getCommunity(QStringLiteral("c-none"))), "community_not_found: community_not_found");
}

// One continuous story told by two users. The steps are not independent: approving the request
// makes u-1002 the last member, and the mute checks below rely on that position.
TEST_F(CommunityRepositoryTest, TheStandInEnforcesRightsAndTheJoinRules) {
    seedCommunity();
    // The server's own refusal of a write without a token.
    EXPECT_EQ(failureOf(client->getJson(QStringLiteral("/community/mine"))), "unauthorized: unauthorized");

    signIn("u-1002");
    // Reading the academy is allowed for this user, and the inner run finishes before the update
    // starts. The refusal therefore belongs to the update alone.
    EXPECT_EQ(failureOf(repository->updateCommunity(
                  CommunityUpsertDraft::fromItem(run(repository->getCommunity(QStringLiteral("c-qingdeng")))))),
              "forbidden: forbidden");
    EXPECT_EQ(failureOf(repository->listJoinRequests(QStringLiteral("c-qingdeng"))), "forbidden: forbidden");
    EXPECT_EQ(failureOf(repository->followAuthor(QStringLiteral("u-1002"))), "invalid_follow: 不能关注自己。");
    // A review academy files a request; the policy says so.
    run(repository->joinCommunity(QStringLiteral("c-pine")));
    EXPECT_FALSE(run(repository->getCommunity(QStringLiteral("c-pine"))).isMember);
    EXPECT_EQ(run(repository->getCommunityPolicySnapshot(QStringLiteral("c-pine"))).joinRequestStatus, QStringLiteral("pending"));
    run(repository->joinCommunity(QStringLiteral("c-demo-1")));
    EXPECT_TRUE(run(repository->getCommunity(QStringLiteral("c-demo-1"))).isMember);

    // The writer manages the own academy: the request is decided once, the owner cannot leave.
    signIn("u-1001");
    const QList<CommunityJoinRequest> pending = run(repository->listJoinRequests(QStringLiteral("c-qingdeng")));
    // Stops the test on a wrong count, since first() is used on the list right after.
    ASSERT_EQ(pending.size(), 3);
    EXPECT_EQ(pending.first().applicantUserId, QStringLiteral("u-1002"));
    EXPECT_EQ(pending.first().applicantDisplayName, QStringLiteral("沈砚"));
    run(repository->approveJoinRequest(QStringLiteral("c-qingdeng"), pending.first().id));
    // The local list is a snapshot, so its id can be used again after the decision. The server has
    // to notice that the request is no longer open.
    EXPECT_EQ(failureOf(repository->approveJoinRequest(QStringLiteral("c-qingdeng"), pending.first().id)),
              "join_request_decided: join_request_decided");
    EXPECT_EQ(failureOf(repository->leaveCommunity(QStringLiteral("c-qingdeng"))), "owner_cannot_leave: 院长不能退出书院。");
    const QList<CommunityMemberItem> members = run(repository->listMembers(QStringLiteral("c-qingdeng")));
    EXPECT_EQ(members.size(), 13);
    EXPECT_EQ(members.at(1).role, QStringLiteral("editor"));
    EXPECT_EQ(members.at(3).nickname, members.at(3).userId);
    // The approved applicant is appended at the end of the list.
    EXPECT_EQ(members.last().userId, QStringLiteral("u-1002"));
    // The member count is a figure of its own and not the length of the list: 13 entries were
    // returned, below the default limit of 50, while the academy reports 129.
    EXPECT_EQ(run(repository->getCommunity(QStringLiteral("c-qingdeng"))).memberCount, 129);

    // A mute end carries the local digits and the offset; the server reads the same instant.
    const QDateTime until = QDateTime(QDate(2026, 3, 21), QTime(9, 5, 7, 123), Qt::LocalTime);
    const QString text = InkvaleCommunityRepository::muteUntilText(until);
    // Only the beginning is compared, because the offset that follows depends on the time zone of
    // the machine running the test. Milliseconds must survive too.
    EXPECT_TRUE(text.startsWith(QStringLiteral("2026-03-21T09:05:07.123"))) << text.toStdString();
    EXPECT_EQ(socialjson::parseDateTime(text)->toMSecsSinceEpoch(), until.toMSecsSinceEpoch());
    // A time given in UTC and the same instant in local time must produce identical text, so the
    // caller's choice of time spec cannot change what is sent.
    EXPECT_EQ(InkvaleCommunityRepository::muteUntilText(QDateTime(QDate(2026, 3, 21), QTime(1, 5, 7, 123), Qt::UTC)),
              InkvaleCommunityRepository::muteUntilText(QDateTime(QDate(2026, 3, 21), QTime(1, 5, 7, 123), Qt::UTC).toLocalTime()));
    run(repository->muteMember(QStringLiteral("c-qingdeng"), QStringLiteral("u-1002"), until));
    CommunityMemberItem muted = run(repository->listMembers(QStringLiteral("c-qingdeng"))).last();
    EXPECT_EQ(muted.status, QStringLiteral("muted"));
    // Compared as milliseconds since the epoch, so that two values with different time specs still
    // match if they mean the same instant.
    EXPECT_EQ(muted.muteEndAt->toMSecsSinceEpoch(), until.toMSecsSinceEpoch());
    // The zone-less form of older clients is accepted as well.
    run(client->postJson(QStringLiteral("/community/c-qingdeng/members/u-1002/mute"), Json{{"until", "2026-03-28T09:00:00.000"}}));
    EXPECT_EQ(failureOf(client->postJson(QStringLiteral("/community/c-qingdeng/members/u-1002/mute"), Json{{"until", "soon"}})),
              "invalid_until: invalid_until");
    // Without an end time the same operation lifts the mute, and the status returns to active.
    run(repository->muteMember(QStringLiteral("c-qingdeng"), QStringLiteral("u-1002"), std::nullopt));
    EXPECT_EQ(run(repository->listMembers(QStringLiteral("c-qingdeng"))).last().status, QStringLiteral("active"));

    // An invite academy: refused without its code, joined with it.
    CommunityUpsertDraft draft = demoDraft();
    // The seeded academies' names are taken.
    draft.name = QStringLiteral("竹影书院");
    const CommunityListItem created = run(repository->createCommunity(draft));
    EXPECT_EQ(created.myRole, QStringLiteral("owner"));
    // The code is dereferenced below, so the test cannot go on without it. It is there because the
    // creator is the owner.
    ASSERT_TRUE(created.inviteCode);
    signIn("u-1002");
    EXPECT_EQ(failureOf(repository->joinCommunity(created.id)), "invite_code_invalid: 邀请码不正确。");
    // The code is passed in lower case on purpose: joining must not depend on how the user typed
    // it.
    run(repository->joinCommunity(created.id, created.inviteCode->toLower()));
    EXPECT_TRUE(run(repository->getCommunity(created.id)).isMember);
    // An ordinary member may leave, unlike the owner above, and membership ends at once.
    run(repository->leaveCommunity(created.id));
    EXPECT_FALSE(run(repository->getCommunity(created.id)).isMember);
}

TEST_F(CommunityRepositoryTest, NoticesListTheTitledOnesInTheServersOrderAndNeedNoSignIn) {
    InkvaleCommunityNoticeRepository notices(client);
    // Three replies, used up in order by the three calls that follow. In the first, the bare
    // string and the entry with a blank title are dropped. The number 7 is accepted as an id and
    // becomes text, and the unreadable "updated" does not cost the last entry its place. The other
    // two have no list under "data" and give an empty result.
    backEnd.script(QStringLiteral("GET"), QStringLiteral("/news"),
                   {Reply::json(200, Json{{"data", Json::array({Json{{"id", 7}, {"title", "二"}}, "text", Json{{"title", " "}},
                                                                Json{{"id", "a"}, {"title", "一"}, {"updated", "soon"}}})}}),
                    Reply::json(200, Json{{"data", Json::object()}}), Reply::json(200, Json::array())});
    QStringList ids;
    for (const CommunityNoticeItem &notice : run(notices.listPublicNotices())) ids << notice.id + QLatin1Char(' ') + notice.title;
    EXPECT_EQ(ids, (QStringList{"7 二", "a 一"}));
    EXPECT_FALSE(backEnd.last(QStringLiteral("GET"), QStringLiteral("/news")).bearer());
    EXPECT_TRUE(run(notices.listPublicNotices(5)).isEmpty());
    // The argument is sent as the limit, with the start fixed at 0.
    EXPECT_EQ(backEnd.last(QStringLiteral("GET"), QStringLiteral("/news")).queryItems,
              (Query{{QStringLiteral("start"), QStringLiteral("0")}, {QStringLiteral("limit"), QStringLiteral("5")}}));
    EXPECT_TRUE(run(notices.listPublicNotices()).isEmpty());
    // A malformed answer counts as no notices, but a refusal by the server is passed on to the
    // caller as an error.
    backEnd.script(QStringLiteral("GET"), QStringLiteral("/news"), {FakeBackEnd::error(403, QStringLiteral("forbidden"))});
    EXPECT_EQ(failureOf(notices.listPublicNotices()), "forbidden: forbidden");
}

} // namespace
