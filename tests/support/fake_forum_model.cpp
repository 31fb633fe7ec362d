#include "fake_forum_model.h"

#include "fake_comment_model.h"

#include <QDateTime>

namespace inkvale::test {

namespace {

QString fakeForumTime(qint64 nowMs, int hoursAgo) {
    return QDateTime::fromMSecsSinceEpoch(nowMs - qint64(hoursAgo) * 3'600'000, Qt::UTC).toString(Qt::ISODateWithMs);
}

Json fakeForum(const char *id, const char *name, const char *communityId, const char *ownerId, int articleCount) {
    return Json{{"id", id},           {"scope", "community"}, {"name", name}, {"description", ""},
                {"communityId", communityId}, {"ownerId", ownerId}, {"articleCount", articleCount}};
}

Json fakeArticle(const char *id, const char *userId, const char *title, const char *content, int views, int likes, int comments,
                 bool pinned, const QString &createdAt) {
    return Json{{"id", id},           {"userId", userId},     {"title", title},       {"content", content},
                {"viewCount", views}, {"likeCount", likes},   {"commentCount", comments}, {"isPinned", pinned},
                {"createdAt", json::toStd(createdAt)}};
}

} // namespace

void FakeForumModel::addComment(const QString &articleId, const QString &commentId, const QString &content, const QString &parentId) {
    if (!commentStore) return;
    FakeCommentSeed seed;
    seed.id = commentId;
    seed.authorId = QStringLiteral("u-2001");
    seed.authorName = QStringLiteral("林舟");
    seed.content = content;
    seed.parentId = parentId;
    commentStore->add(FakeCommentModel::forumArticleTarget(articleId), seed);
}

void FakeForumModel::seedDemo(qint64 nowMs) {
    forums = {fakeForum("f-night", "夜航论坛", "c-night", "u-2001", 2), fakeForum("f-pine", "松风论坛", "c-pine", "u-2002", 1),
              fakeForum("f-gone", "旧书院论坛", "c-gone", "u-2999", 1), fakeForum("f-qingdeng", "青灯论坛", "c-qingdeng", "u-1001", 1)};
    // 夜航书院's articles carry no top-level count: the client counts them from the comments.
    articles.insert(QStringLiteral("f-night"),
                    {fakeArticle("a-night-rules", "u-2001", "新人必读：夜航书院守则", "发帖前请先阅读。", 0, 3, 0, true, fakeForumTime(nowMs, 200)),
                     fakeArticle("a-night-prompt", "u-2003", "本周共写题目：雨夜来客", "字数不限，周日截止。", 10, 5, 2, false,
                                 fakeForumTime(nowMs, 30))});
    Json counted = fakeArticle("a-pine-duel", "u-2002", "比武一场该写多长？", "聊聊打斗戏的节奏。", 12, 2, 0, false, fakeForumTime(nowMs, 20));
    counted["topLevelCommentCount"] = 0;
    articles.insert(QStringLiteral("f-pine"), {counted});
    articles.insert(QStringLiteral("f-gone"),
                    {fakeArticle("a-gone", "u-2999", "不在首页的书院", "", 99, 0, 0, false, fakeForumTime(nowMs, 5))});
    Json qingdeng = fakeArticle("a-qingdeng", "u-1001", "青灯夜读第十二期", "本期读《长夜》。", 40, 8, 1, false, fakeForumTime(nowMs, 8));
    qingdeng["topLevelCommentCount"] = 1;
    articles.insert(QStringLiteral("f-qingdeng"), {qingdeng});
    addComment(QStringLiteral("a-night-prompt"), QStringLiteral("cm-1"), QStringLiteral("我来交第一篇。"));
    addComment(QStringLiteral("a-night-prompt"), QStringLiteral("cm-2"), QStringLiteral("期待！"), QStringLiteral("cm-1"));
}

} // namespace inkvale::test
