/*
 * Tests the forum records on their own and then the repository that carries them to and from the
 * server. The record tests parse short JSON texts and fix what each field does with odd input. The
 * repository tests call a fake back end, where run() yields a call's result and failureOf() its
 * error as text that starts with the code. Order matters in them: calls meant to fail for want of
 * a sign-in come before signIn(), and a created article is edited, pinned, liked and deleted in
 * turn.
 */
#include "features/forum/data/inkvale_forum_repository.h"
#include "features/forum/domain/forum_models.h"
#include "features/social_core/domain/social_api_exception.h"

#include "community_fixture.h"

#include <QDateTime>

namespace inkvale::test {
namespace {

ForumArticleItem readArticle(const char *text) { return ForumArticleItem::fromJson(Json::parse(text)); }

TEST(ForumRecordsTest, ReadsEveryFieldLeniently) {
    // One row is one payload and the check for it; the generic lambdas fit because std::function
    // fixes their argument as a const article.
    struct Row {
        const char *json;
        std::function<void(const ForumArticleItem &)> check;
    };
    // Leniency differs by field. Status is case-sensitive, so "HIDDEN" falls back to approved as a
    // missing one does. isPinned accepts "TRUE", "1" and any number but zero, whereas
    // likedByViewer and authorIsFollowed accept only a real boolean. likedByViewer stays empty
    // otherwise, so "not told" can be kept apart from "not liked". topLevelCommentCount takes
    // numbers only: 3.9 gives 3, but the text "3" gives nothing.
    const std::vector<Row> rows = {
        {R"({"moderationStatus":"HIDDEN"})", [](auto &a) { EXPECT_EQ(a.status, ForumArticleStatus::approved); }},
        {R"({"moderationStatus":"hidden"})", [](auto &a) { EXPECT_EQ(a.status, ForumArticleStatus::hidden); }},
        {R"({})", [](auto &a) { EXPECT_EQ(a.status, ForumArticleStatus::approved); }},
        {R"({"isPinned":"TRUE"})", [](auto &a) { EXPECT_TRUE(a.isPinned); }},
        {R"({"isPinned":"1"})", [](auto &a) { EXPECT_TRUE(a.isPinned); }},
        {R"({"isPinned":2})", [](auto &a) { EXPECT_TRUE(a.isPinned); }},
        {R"({"isPinned":0})", [](auto &a) { EXPECT_FALSE(a.isPinned); }},
        {R"({"isPinned":"x"})", [](auto &a) { EXPECT_FALSE(a.isPinned); }},
        {R"({"likedByViewer":"true"})", [](auto &a) { EXPECT_FALSE(a.likedByViewer.has_value()); }},
        {R"({"likedByViewer":false})", [](auto &a) { EXPECT_EQ(a.likedByViewer, false); }},
        {R"({"authorIsFollowed":"true"})", [](auto &a) { EXPECT_FALSE(a.authorIsFollowed); }},
        {R"({"topLevelCommentCount":3.9})", [](auto &a) { EXPECT_EQ(a.topLevelCommentCount, 3); }},
        {R"({"topLevelCommentCount":"3"})", [](auto &a) { EXPECT_FALSE(a.topLevelCommentCount.has_value()); }},
        {R"({"tags":[" a ", " ", 3, "b"]})", [](auto &a) { EXPECT_EQ(a.tags, (QStringList{"a", "b"})); }},
        {R"({"tags":"a,b"})", [](auto &a) { EXPECT_TRUE(a.tags.isEmpty()); }},
        {R"({})", [](auto &a) { EXPECT_FALSE(a.user.has_value()); }},
        {R"({"user":{"id":" u-1 "}})", [](auto &a) {
             // Guards the dereference below. In a lambda the assert leaves only the lambda, so the
             // remaining rows still run.
             ASSERT_TRUE(a.user);
             EXPECT_EQ(a.user->id, "u-1");
             EXPECT_EQ(a.user->nickname, "Unknown");
         }},
        {R"({"user":"u-1"})", [](auto &a) { EXPECT_FALSE(a.user.has_value()); }},
        {R"({})", [](auto &a) { EXPECT_EQ(a.createdAt.toMSecsSinceEpoch(), 0); }},
        {R"({"createdAt":"soon"})", [](auto &a) { EXPECT_EQ(a.createdAt.toMSecsSinceEpoch(), 0); }},
        {R"({"commentCount":"12","likeCount":4.7,"viewCount":"x"})", [](auto &a) {
             // Plain counts read a numeric text as well, "12" giving 12. Fractions are cut and not
             // rounded, so 4.7 gives 4, and unreadable text gives 0.
             EXPECT_EQ(a.commentCount, 12);
             EXPECT_EQ(a.likeCount, 4);
             EXPECT_EQ(a.viewCount, 0);
         }},
        {R"({"aiSignal":{"reasonCodes":["ad"]},"communityName":"  ","hiddenAt":"bad"})", [](auto &a) {
             // The signal is kept as raw JSON. A blank name and an unreadable hiddenAt both read
             // as absent, unlike createdAt, which falls back to time zero.
             ASSERT_TRUE(a.aiSignal);
             EXPECT_TRUE(a.aiSignal->contains("reasonCodes"));
             EXPECT_FALSE(a.communityName.has_value());
             EXPECT_FALSE(a.hiddenAt.has_value());
         }},
    };
    for (const Row &row : rows) {
        // Puts the payload into the failure message, since the checks themselves do not say which
        // row they belong to.
        SCOPED_TRACE(row.json);
        row.check(readArticle(row.json));
    }
}

TEST(ForumRecordsTest, PinnedEntriesChannelsDraftsAndMerges) {
    const ForumPinnedArticle bare = ForumPinnedArticle::fromJson(Json::parse(R"({"scope":" global","forumId":" f-1 "})"));
    // The scope is matched exactly, so " global" with its leading space falls back to community,
    // while the forum id next to it is trimmed.
    EXPECT_EQ(bare.scope, ForumPinnedScope::community);
    EXPECT_EQ(bare.forumId, "f-1");
    // An entry without an article still gets one, with empty fields, so readers need no null
    // check.
    EXPECT_TRUE(bare.article.id.isEmpty());
    EXPECT_TRUE(bare.article.title.isEmpty());
    EXPECT_EQ(ForumPinnedArticle::fromJson(Json::parse(R"({"scope":"global","communityId":""})")).communityId, QString());
    EXPECT_EQ(ForumPinnedArticle::fromJson(Json::parse(R"({"scope":"global"})")).scope, ForumPinnedScope::global);

    // Posting rights need a real boolean; the text "true" does not grant them.
    EXPECT_FALSE(PlatformAnnouncementChannel::fromJson(Json::parse(R"({"canPost":"true","item":{"id":" "}})")).canPost);
    EXPECT_FALSE(PlatformAnnouncementChannel::fromJson(Json::parse(R"({"item":{"id":" "}})")).id.has_value());

    ForumArticleItem article = readArticle(R"({"id":"a-1","forumId":"f-1","userId":"u-1","title":" T ","tags":["x"],"likeCount":3})");
    // The article's text has no communityId, so the draft's one can only come from the second
    // argument.
    const ForumArticleDraft draft = ForumArticleDraft::fromArticle(article, QStringLiteral("c-1"));
    EXPECT_EQ(draft.articleId, "a-1");
    EXPECT_EQ(draft.forumId, "f-1");
    EXPECT_EQ(draft.communityId, "c-1");
    ForumArticleDraft padded = draft;
    padded.title = QStringLiteral("  标题  ");
    padded.content = QStringLiteral(" 正文 ");
    // Trimming happens when the request is built, and the draft keeps what was typed. The ids are
    // left out of the body.
    EXPECT_EQ(json::dump(padded.toRequestJson()), QStringLiteral(R"({"title":"标题","content":"正文","tags":["x"]})"));

    EXPECT_TRUE(article.isOwnedBy(QStringLiteral("u-1")));
    EXPECT_FALSE(article.isOwnedBy(std::nullopt));
    // An article without an author and a viewer without an account must not count as a match just
    // because both are empty.
    EXPECT_FALSE(ForumArticleItem{}.isOwnedBy(std::nullopt));

    const ForumArticleItem answer = readArticle(R"({"likeCount":9,"title":"changed"})");
    // The last argument is the state that was asked for. It fills in likedByViewer because this
    // answer has none, while the count comes from the answer and the title stays the article's.
    const ForumArticleItem merged = mergeForumLikeMutation(article, answer, true);
    EXPECT_EQ(merged.likeCount, 9);
    EXPECT_EQ(merged.likedByViewer, true);
    EXPECT_EQ(merged.title, article.title);
    // When the answer does state likedByViewer, it wins over what was asked for.
    EXPECT_EQ(mergeForumLikeMutation(article, readArticle(R"({"likedByViewer":false})"), true).likedByViewer, false);
}

// gtest builds a new fixture for each test, so the seeding in the constructor gives each one a
// fresh back end and nothing carries over.
class ForumRepositoryTest : public CommunityFixture {
protected:
    ForumRepositoryTest() {
        seedCommunity();
        backEnd.forum().seedDemo(QDateTime::currentMSecsSinceEpoch());
        addMemberAccounts(backEnd, {QStringLiteral("u-3001")});
    }
    // The client belongs to the base fixture and is therefore ready before this member is built
    // from it.
    InkvaleForumRepository forums{client};
};

TEST_F(ForumRepositoryTest, SendsEachCallAsTheServerExpects) {
    run(forums.listArticles(QStringLiteral("f-qingdeng")));
    // With no options set no query is sent at all, rather than parameters set to false.
    EXPECT_EQ(backEnd.last("GET", "/social/forum/f-qingdeng/articles").url.query(), QString());
    // Hidden articles are a manager's list: asked for only signed in.
    EXPECT_EQ(failureOf(forums.listArticles(QStringLiteral("f-qingdeng"), {.includeHidden = true})),
              "auth_required: 该操作需要先登录。");
    run(forums.listArticles(QStringLiteral("f-qingdeng"), {.excludePinned = true}));
    EXPECT_EQ(backEnd.last("GET", "/social/forum/f-qingdeng/articles").url.query(), QStringLiteral("excludePinned=true"));
    signIn();
    const QList<ForumArticleItem> all = run(forums.listArticles(QStringLiteral("f-qingdeng"), {.includeHidden = true}));
    EXPECT_EQ(backEnd.last("GET", "/social/forum/f-qingdeng/articles").url.query(), QStringLiteral("includeHidden=true"));
    // The expected size is tied to the demo seed and has to change with it.
    EXPECT_EQ(all.size(), 16);
    run(forums.listArticles(QStringLiteral("f-qingdeng"), {.excludePinned = true, .includeHidden = true}));
    // The query has a fixed order of its own, with includeHidden first, although the options name
    // excludePinned first.
    EXPECT_EQ(backEnd.last("GET", "/social/forum/f-qingdeng/articles").url.query(),
              QStringLiteral("includeHidden=true&excludePinned=true"));

    const QList<ForumPinnedArticle> pinned = run(forums.listPinnedArticles(QStringLiteral("c-qingdeng")));
    ASSERT_EQ(pinned.size(), 2);
    EXPECT_EQ(backEnd.last("GET", "/social/forum/pinned").url.query(), QStringLiteral("communityId=c-qingdeng"));

    ForumArticleDraft draft;
    draft.forumId = QStringLiteral("f-qingdeng");
    draft.title = QStringLiteral(" 新帖 ");
    draft.content = QStringLiteral("正文");
    draft.tags = {QStringLiteral(" a")};
    const ForumArticleItem created = run(forums.createArticle(draft));
    // Title and content are trimmed but tags are not: " a" keeps its space.
    EXPECT_EQ(json::dump(*backEnd.last("POST", "/social/forum/f-qingdeng/articles").json),
              QStringLiteral(R"({"title":"新帖","content":"正文","tags":[" a"]})"));
    EXPECT_EQ(created.forumId, "f-qingdeng");
    EXPECT_EQ(created.userId, "u-1001");

    // Built from the created article because updateArticle() needs the article's id, which the
    // first draft never had.
    ForumArticleDraft edit = ForumArticleDraft::fromArticle(created, QStringLiteral("c-qingdeng"));
    edit.title = QStringLiteral("改名");
    EXPECT_EQ(run(forums.updateArticle(edit)).title, QStringLiteral("改名"));
    run(forums.updateStatus(created.id, ForumArticleStatus::hidden));
    // A status change uses the same method and path as an edit; only the body tells them apart.
    EXPECT_EQ(json::dump(*backEnd.last("PUT", "/social/forum/articles/" + created.id).json),
              QStringLiteral(R"({"moderationStatus":"hidden"})"));
    // Despite the method's name, the second argument is the wanted state, and the body sends it as
    // such.
    EXPECT_TRUE(run(forums.togglePin(created.id, true)).isPinned);
    EXPECT_EQ(json::dump(*backEnd.last("POST", "/social/forum/articles/" + created.id + "/pin").json), QStringLiteral(R"({"pinned":true})"));
    EXPECT_EQ(run(forums.toggleLike(created.id, true)).likedByViewer, true);
    // Asking for a like that is already there is refused, and the repository passes the refusal
    // on. Only the code is compared, here its 13 characters.
    EXPECT_EQ(failureOf(forums.toggleLike(created.id, true)).substr(0, 13), "already_liked");
    run(forums.deleteArticle(created.id));
    EXPECT_EQ(failureOf(forums.getArticle(created.id)).substr(0, 9), "not_found");

    // An id holding "?" or "/" stays one segment.
    backEnd.script("GET", "/social/forum/articles/a%3Fb%2Fc", {FakeBackEnd::json({{"item", Json{{"id", "a?b/c"}}}})});
    // The request must go out as a%3Fb%2Fc to meet the scripted answer; unescaped, the "/" would
    // add a segment and the "?" would start a query.
    EXPECT_EQ(run(forums.getArticle(QStringLiteral("a?b/c"))).id, "a?b/c");
    // A blank id has no segment to send, so the call fails on the id itself.
    EXPECT_EQ(failureOf(forums.getArticle(QStringLiteral("  "))).substr(0, 20), "path_segment_invalid");
    EXPECT_EQ(forums.currentUserId(), "u-1001");
}

TEST_F(ForumRepositoryTest, TheArticleCarriesTheViewersState) {
    signIn();
    const ForumArticleItem article = run(forums.getArticle(QStringLiteral("a-qd-fresh")));
    EXPECT_EQ(article.communityId, "c-qingdeng");
    EXPECT_EQ(article.communityName, "青灯书院");
    ASSERT_TRUE(article.user);
    EXPECT_EQ(article.user->nickname, "沈砚");
    EXPECT_TRUE(article.authorIsFollowed);
    // The field is optional, so this demands a value that is present and false; an absent one
    // would fail.
    EXPECT_EQ(article.likedByViewer, false);
    // Just the top-level comments, not the replies below them.
    EXPECT_EQ(run(forums.getArticle(QStringLiteral("a-qd-2h"))).topLevelCommentCount, 2);
}

TEST_F(ForumRepositoryTest, FailsWithTheRightMessage) {
    ForumArticleDraft draft;
    draft.forumId = QStringLiteral("f-qingdeng");
    draft.title = QStringLiteral("标题");
    draft.content = QStringLiteral("正文");
    // Compared again further down to show that none of the refused calls reached the server.
    const qsizetype before = backEnd.requests().size();
    // No id is checked before the sign-in, and nothing is sent.
    EXPECT_EQ(failureOf(forums.updateArticle(draft)), "malformed_response: 缺少帖子 ID。");
    // An id that is present but empty counts as missing, just like one never set.
    draft.articleId = QString();
    EXPECT_EQ(failureOf(forums.updateArticle(draft)), "malformed_response: 缺少帖子 ID。");
    draft.articleId = QStringLiteral("a-qd-2h");
    struct Row {
        std::string failure;
        const char *expected;
    };
    // The calls run while this list is being built, still signed out; the loop afterwards only
    // compares texts. Pin and like have a separate message for each direction, so both values are
    // tried.
    const std::vector<Row> rows = {
        {failureOf(forums.createArticle(draft)), "auth_required: 发帖需要先登录。"},
        {failureOf(forums.updateArticle(draft)), "auth_required: 编辑帖子需要先登录。"},
        {failureOf(forums.deleteArticle(QStringLiteral("a-qd-2h"))), "auth_required: 删除帖子需要先登录。"},
        {failureOf(forums.updateStatus(QStringLiteral("a-qd-2h"), ForumArticleStatus::hidden)), "auth_required: 更新帖子状态需要先登录。"},
        {failureOf(forums.togglePin(QStringLiteral("a-qd-2h"), true)), "auth_required: 置顶帖子需要先登录。"},
        {failureOf(forums.togglePin(QStringLiteral("a-qd-2h"), false)), "auth_required: 取消置顶需要先登录。"},
        {failureOf(forums.toggleLike(QStringLiteral("a-qd-2h"), true)), "auth_required: 点赞需要先登录。"},
        {failureOf(forums.toggleLike(QStringLiteral("a-qd-2h"), false)), "auth_required: 取消点赞需要先登录。"},
    };
    for (const Row &row : rows) EXPECT_EQ(row.failure, row.expected);
    EXPECT_EQ(backEnd.requests().size(), before);

    backEnd.script("GET", "/social/forum/articles/a-qd-2h", {FakeBackEnd::json({{"ok", true}})});
    // A reply that succeeds but carries no item is an error, not an empty article.
    EXPECT_EQ(failureOf(forums.getArticle(QStringLiteral("a-qd-2h"))), "malformed_response: 帖子数据异常。");

    // A member who is not a manager cannot hide; a muted member cannot post.
    signIn("u-3001");
    // Turns the draft back into one for a new article before the create calls.
    draft.articleId.reset();
    EXPECT_EQ(failureOf(forums.createArticle(draft)).substr(0, 24), "muted_member_cannot_post");
    EXPECT_EQ(failureOf(forums.updateStatus(QStringLiteral("a-qd-2h"), ForumArticleStatus::hidden)).substr(0, 9), "forbidden");
    signIn("u-1002");
    // Having an account is not enough to post; this user is refused for lacking membership.
    EXPECT_EQ(failureOf(forums.createArticle(draft)).substr(0, 29), "community_membership_required");

    const SocialApiException plain = ForumRepository::normalizeError(std::make_exception_ptr(std::runtime_error("boom")));
    // A foreign exception keeps its text as the message and gets no code, so callers can tell it
    // from a server's refusal.
    EXPECT_EQ(plain.message(), "boom");
    EXPECT_FALSE(plain.code().has_value());
    const SocialApiException kept =
        ForumRepository::normalizeError(std::make_exception_ptr(SocialApiException(QStringLiteral("x"), QStringLiteral("c"))));
    // An exception that is already of the right type keeps its code.
    EXPECT_EQ(kept.code(), "c");
}

TEST_F(ForumRepositoryTest, HostileAnswersAreClearErrors) {
    backEnd.script("GET", "/social/forum/f-qingdeng/articles",
                   {FakeBackEnd::json(Json{{"items", std::string(21 * 1024 * 1024, 'x')}})});
    // The body is a single text of 21 MiB where a list belongs. The test asks only that the call
    // fails, not with which error.
    EXPECT_NE(failureOf(forums.listArticles(QStringLiteral("f-qingdeng"))), "no failure");
    // The brackets are balanced, so the trouble is the depth of 100000 levels. A reader that
    // recurses once per level could exhaust the stack, so the call has to end in an ordinary
    // error.
    std::string nested(100000, '[');
    nested += std::string(100000, ']');
    backEnd.script("GET", "/social/forum/f-qingdeng/articles", {FakeBackEnd::Reply{200, QByteArray::fromStdString(nested)}});
    EXPECT_NE(failureOf(forums.listArticles(QStringLiteral("f-qingdeng"))), "no failure");
}

} // namespace
} // namespace inkvale::test
