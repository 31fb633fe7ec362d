/*
 * Fills the in-memory forums with demo articles, comments and one follow, and builds a sample
 * comment notification. Times are counted back from the nowMs passed in, so an article's age is
 * the same on every run. seedDemo lays down the forums and their first articles, then
 * seedAcademyForum extends the f-qingdeng list, which must already hold its article. Comments and
 * the follow go to separate stores and are skipped when those pointers are null, so the stores
 * have to be attached before seeding.
 */
#include "fake_forum_model.h"

#include "fake_comment_model.h"
#include "fake_community_model.h"

#include <QDateTime>

namespace inkvale::test {

namespace {

// hoursAgo is widened before the multiplication; in 32-bit int, anything from 597 hours up would
// overflow.
QString fakeForumTime(qint64 nowMs, int hoursAgo) {
    return QDateTime::fromMSecsSinceEpoch(nowMs - qint64(hoursAgo) * 3'600'000, Qt::UTC).toString(Qt::ISODateWithMs);
}

// articleCount is written by hand, not counted, so adding an article to a seeded list means
// changing it too.
Json fakeForum(const char *id, const char *name, const char *communityId, const char *ownerId, int articleCount) {
    return Json{{"id", id},           {"scope", "community"}, {"name", name}, {"description", ""},
                {"communityId", communityId}, {"ownerId", ownerId}, {"articleCount", articleCount}};
}

// Sets no forumId, moderationStatus or tags. The article routes add the forum when answering, and
// an article without a status is shown.
Json fakeArticle(const char *id, const char *userId, const char *title, const char *content, int views, int likes, int comments,
                 bool pinned, const QString &createdAt) {
    return Json{{"id", id},           {"userId", userId},     {"title", title},       {"content", content},
                {"viewCount", views}, {"likeCount", likes},   {"commentCount", comments}, {"isPinned", pinned},
                {"createdAt", json::toStd(createdAt)}};
}

} // namespace

// Every comment added this way is by u-2001. Without a comment store the call does nothing.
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
    forums = {fakeForum("f-night", "夜航论坛", "c-night", "u-2001", 4), fakeForum("f-pine", "松风论坛", "c-pine", "u-2002", 1),
              fakeForum("f-gone", "旧书院论坛", "c-gone", "u-2999", 1), fakeForum("f-qingdeng", "青灯论坛", "c-qingdeng", "u-1001", 1)};
    // 夜航书院's articles carry no top-level count: the client counts them from the comments.
    articles.insert(QStringLiteral("f-night"),
                    {fakeArticle("a-night-rules", "u-2001", "新人必读：夜航书院守则", "发帖前请先阅读。", 0, 3, 0, true, fakeForumTime(nowMs, 200)),
                     fakeArticle("a-night-prompt", "u-2003", "本周共写题目：雨夜来客", "字数不限，周日截止。", 10, 5, 2, false,
                                 fakeForumTime(nowMs, 30)),
                     fakeArticle("a-night-tea", "u-1001", "凌晨三点还在写的举手", "顺便聊聊你们熬夜时喝什么。", 4, 2, 0, false,
                                 fakeForumTime(nowMs, 50)),
                     fakeArticle("a-night-first", "u-2004", "新人报到：第一次写短篇", "请大家多多指教。", 2, 1, 0, false,
                                 fakeForumTime(nowMs, 90))});
    Json counted = fakeArticle("a-pine-duel", "u-2002", "比武一场该写多长？", "聊聊打斗戏的节奏。", 12, 2, 0, false, fakeForumTime(nowMs, 20));
    // Stored even though it is 0: the field's presence tells "counted, none" from "not counted",
    // as in the f-night articles.
    counted["topLevelCommentCount"] = 0;
    articles.insert(QStringLiteral("f-pine"), {counted});
    articles.insert(QStringLiteral("f-gone"),
                    {fakeArticle("a-gone", "u-2999", "不在首页的书院", "", 99, 0, 0, false, fakeForumTime(nowMs, 5))});
    Json qingdeng = fakeArticle("a-qingdeng", "u-1001", "青灯夜读第十二期", "本期读《长夜》。", 40, 8, 1, false, fakeForumTime(nowMs, 8));
    qingdeng["topLevelCommentCount"] = 1;
    articles.insert(QStringLiteral("f-qingdeng"), {qingdeng});
    // Has to follow the lines above: it inserts into the f-qingdeng list and corrects that forum's
    // articleCount.
    seedAcademyForum(nowMs);
    addComment(QStringLiteral("a-night-prompt"), QStringLiteral("cm-1"), QStringLiteral("我来交第一篇。"));
    // A reply to cm-1, so a-night-prompt has two comments, as its commentCount says, but one
    // thread.
    addComment(QStringLiteral("a-night-prompt"), QStringLiteral("cm-2"), QStringLiteral("期待！"), QStringLiteral("cm-1"));
}

// Tells u-1001 that u-1002 commented twenty minutes before nowMs. The link and the payload both
// name a-qd-2h, an article seeded by seedAcademyForum, so a change of that id has to be made here
// too.
Json FakeForumModel::commentNotification(qint64 nowMs) {
    Json message{{"type", "trend"},     {"event", "comment"},        {"module", "grouparticle"},
                 {"fromid", "u-1002"},  {"toid", "u-1001"},          {"created", nowMs - 20 * 60'000},
                 {"fromname", "沈砚"},  {"picture", ""},             {"message", "评论了你的帖子《本月共写主题：归途》"},
                 {"refer", "/community-forum-article/a-qd-2h?communityId=c-qingdeng"}, {"isread", 0}};
    // The payload is text that contains JSON, not a nested object, so a reader has to parse it a
    // second time.
    message["payloadJson"] = R"({"subject":{"id":"a-qd-2h","name":"本月共写主题：归途","type":"forum_article"}})";
    return message;
}

void FakeForumModel::seedAcademyForum(qint64 nowMs) {
    // Works in seconds, unlike fakeForumTime, because the newest article is only 30 seconds old.
    const auto at = [nowMs](qint64 secondsAgo) {
        return QDateTime::fromMSecsSinceEpoch(nowMs - secondsAgo * 1000, Qt::UTC).toString(Qt::ISODateWithMs);
    };
    // Views are derived as three times the likes: 6 likes give 18 views. Articles start unpinned
    // with empty tags; the special cases are set on the returned value before it joins the list.
    const auto article = [&](const char *id, const char *userId, const char *title, const char *content, int likes, int comments,
                             qint64 secondsAgo) {
        Json entry = fakeArticle(id, userId, title, content, likes * 3, likes, comments, false, at(secondsAgo));
        entry["tags"] = Json::array();
        return entry;
    };
    const qint64 hour = 3600;
    QList<Json> list;
    Json fresh = article("a-qd-fresh", "u-1002", "海港长篇第一章求拍砖", "写了一个雨夜的码头，想听听大家对开头节奏的意见。", 1, 0, 30);
    fresh["tags"] = Json::array({"求评", "长篇", "海港"});
    list << fresh;
    Json twoHours = article("a-qd-2h", "u-1001", "本月共写主题：归途", "字数三千到一万，月底截稿，互评两篇即可。", 6, 3, 2 * hour);
    twoHours["tags"] = Json::array({"共写", "活动"});
    // Matches the thread seeded below, where only cm-qd-1 and cm-qd-5 have no parent.
    twoHours["topLevelCommentCount"] = 2;
    list << twoHours;
    Json risk = article("a-qd-risk", "u-3003", "免费领取写作课程", "加群领取，名额有限。", 0, 0, 3 * hour);
    // The reason codes include a blank entry between two real ones, so code that shows them meets
    // that case.
    risk["aiSignal"] = Json{{"reasonCodes", Json::array({"spam_link", " ", "ad"})}, {"score", 0.91}};
    list << risk;
    Json rules = article("a-qd-rules", "u-1001", "青灯书院守则（新人必读）", "发帖请标注题材；互评对事不对人。", 12, 1, 5 * hour);
    // Pinned without a pinScope, which the pinned route reports as "community"; the next article
    // is marked global and appears for other academies as well.
    rules["isPinned"] = true;
    list << rules;
    Json global = article("a-qd-global", "u-1001", "全站公告：年度长篇征文开启", "投稿通道已开放，详情见活动页。", 20, 0, 9 * hour);
    global["isPinned"] = true;
    global["pinScope"] = "global";
    list << global;
    Json hidden = article("a-qd-hidden", "u-3004", "已隐藏的争吵帖", "这条帖子已被版主隐藏。", 0, 0, 20 * hour);
    // The one demo article that the ordinary list leaves out; it takes includeHidden and the right
    // to moderate to see it.
    hidden["moderationStatus"] = "hidden";
    list << hidden;
    Json submitted = article("a-qd-submitted", "u-3005", "我的第一篇短篇", "待审核。", 0, 0, 26 * hour);
    // Waiting articles still appear in the ordinary list, since only "hidden" is filtered there.
    submitted["moderationStatus"] = "submitted";
    list << submitted;
    // Two more waiting for a moderator: the desk has three submitted and one archived.
    Json waiting = article("a-qd-submitted-2", "u-3009", "求助：长篇第二卷怎么接", "第一卷收尾太满，第二卷不知从何写起。", 0, 0, 27 * hour);
    waiting["moderationStatus"] = "submitted";
    list << waiting;
    Json waitingAgain = article("a-qd-submitted-3", "u-3010", "分享一个写作计时器", "二十五分钟一段，写完休息五分钟。", 0, 0, 29 * hour);
    waitingAgain["moderationStatus"] = "submitted";
    list << waitingAgain;
    list << article("a-qd-night", "u-1002", "夜读书单：十本写雨的小说", "从短篇到长篇，各有各的雨。", 9, 4, 30 * hour);
    list << article("a-qd-dialogue", "u-3000", "对白写不自然怎么办", "我的人物说话总像在念稿。", 4, 2, 40 * hour);
    Json threeDays = article("a-qd-3d", "u-3006", "三天前的章节互评", "第三章的转折是否太快？", 3, 1, 72 * hour);
    threeDays["tags"] = Json::array({"互评"});
    list << threeDays;
    list << article("a-qd-outline", "u-1002", "大纲先行还是边写边想", "说说你们的习惯。", 5, 0, 96 * hour);
    // 200 days old, yet placed before an article of 120 hours: the list isn't strictly ordered by
    // age.
    Json archived = article("a-qd-archived", "u-3007", "去年的征文汇总", "已归档。", 2, 0, 200 * 24 * hour);
    archived["moderationStatus"] = "archived";
    list << archived;
    list << article("a-qd-names", "u-3008", "给角色起名的小技巧", "翻地方志，看族谱。", 7, 0, 120 * hour);
    QList<Json> &forum = articles[QStringLiteral("f-qingdeng")];
    // Inserts just before the last entry. With a-qingdeng alone in the list the first goes to
    // index 0, the next to 1, so the new ones keep their order and a-qingdeng stays last. An empty
    // list would give index -1.
    for (const Json &entry : list) forum.insert(forum.size() - 1, entry);
    for (Json &forumJson : forums) {
        // Replaces the 1 set by seedDemo with the real size, 16, in which hidden, submitted and
        // archived articles count too.
        if (json::readString(forumJson, "id") == QLatin1String("f-qingdeng")) forumJson["articleCount"] = forum.size();
    }
    if (commentStore) {
        // Ids are plain ASCII and can go through QLatin1String; names and content hold Chinese
        // text and need fromUtf8, or they would be garbled. An omitted parent makes a top-level
        // comment.
        const auto seed = [](const char *id, const char *authorId, const char *name, const char *content, const char *parent = "") {
            FakeCommentSeed comment;
            comment.id = QLatin1String(id);
            comment.authorId = QLatin1String(authorId);
            comment.authorName = QString::fromUtf8(name);
            comment.content = QString::fromUtf8(content);
            comment.parentId = QLatin1String(parent);
            return comment;
        };
        // Two top-level comments and three replies, all to cm-qd-1. The last comment has no author
        // name, which covers the nameless case.
        commentStore->addThread(FakeCommentModel::forumArticleTarget(QStringLiteral("a-qd-2h")),
                                {seed("cm-qd-1", "u-1002", "沈砚", "报名！这次写海港的归途。"),
                                 seed("cm-qd-2", "u-3000", "白露", "好题目。", "cm-qd-1"),
                                 seed("cm-qd-3", "u-1001", "林夕", "期待你的稿子。", "cm-qd-1"),
                                 seed("cm-qd-4", "u-3001", "秋池", "+1", "cm-qd-1"),
                                 seed("cm-qd-5", "u-3002", "", "截稿是月底几号？")});
        commentStore->addThread(FakeCommentModel::forumArticleTarget(QStringLiteral("a-qd-rules")),
                                {seed("cm-qd-6", "u-3000", "白露", "收到。")});
        commentStore->addThread(FakeCommentModel::forumArticleTarget(QStringLiteral("a-qd-3d")),
                                {seed("cm-qd-7", "u-1001", "林夕", "转折可以再铺垫一段。")});
    }
    // Makes authorIsFollowed true when u-1001 reads an article by u-1002. It depends on the
    // community store alone and happens even without a comment store.
    if (communityStore) communityStore->follows[QStringLiteral("u-1001")].insert(QStringLiteral("u-1002"));
}

} // namespace inkvale::test
