#pragma once

#include "shared/data/json_support.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

namespace inkvale::test {

struct FakeCommentModel;
struct FakeCommunityModel;

// The back end's forums: academy forums with their articles, the platform's announcement
// forum and the comments of articles.
struct FakeForumModel {
    // {id, scope, name, description, communityId, ownerId, articleCount}, in the server's order.
    QList<Json> forums;
    // Articles by forum id, newest written first, each {id, userId, title, content, viewCount,
    // likeCount, commentCount, isPinned, createdAt} and, where the server counts them,
    // topLevelCommentCount; "moderationStatus" (approved when absent), "tags", "aiSignal" and
    // "pinScope" ("global" pins it for the whole platform) as the seed gives them. Answers add
    // forumId, communityId and communityName, the author's snapshot from the accounts or the
    // academy's members, and likedByViewer and authorIsFollowed for the bearer; the article's
    // own answer also counts its top-level comments. Managers (owner or editor of the forum's
    // academy) list hidden articles, set statuses and pins, and edit or delete any article;
    // authors edit and delete their own.
    QHash<QString, QList<Json>> articles;
    // Who liked which article: one like per account ("already_liked" after that).
    QHash<QString, QSet<QString>> likes;
    int nextArticle = 0;
    // Where the articles' comments are kept (the back end's comment model).
    FakeCommentModel *commentStore = nullptr;
    // The academies, for the demo's follow.
    FakeCommunityModel *communityStore = nullptr;
    // The platform's announcement forum and who may post in it.
    QString platformForumId = QStringLiteral("f-platform");
    QSet<QString> announcers;
    QList<Json> announcements;

    // Appends a comment by 林舟 to an article in the comment model; a reply names its parent.
    void addComment(const QString &articleId, const QString &commentId, const QString &content,
                    const QString &parentId = {});

    // For the program and tests: forums of 夜航书院 (four: a pinned article with no views, one of
    // 10 views whose comments, a comment and a reply to it, are not counted by the server, and two
    // quieter ones), of 松风书院 (an article of 12 views, counted), of an academy off the feed and
    // of 青灯书院 (see seedAcademyForum).
    void seedDemo(qint64 nowMs);
    // 青灯书院's forum of 16 articles, newest first: by the writer (u-1001), 沈砚 (u-1002) and
    // members; one pinned for the platform ("a-qd-global") and one in the academy
    // ("a-qd-rules"), one hidden, three submitted, one archived, one with the risk reasons
    // ["spam_link", " ", "ad"]; written 30 s ("a-qd-fresh"), 2 h ("a-qd-2h") and 3 days ago
    // ("a-qd-3d") among others; threads on three articles, one with three replies; and, with
    // the academies, the writer following 沈砚.
    void seedAcademyForum(qint64 nowMs);
    // The writer's message that 沈砚 commented on "a-qd-2h" (module "grouparticle"), linking
    // to the article's page.
    static Json commentNotification(qint64 nowMs);
};

} // namespace inkvale::test
