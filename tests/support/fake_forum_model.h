#pragma once

#include "shared/data/json_support.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

namespace inkvale::test {

struct FakeCommentModel;

// The back end's forums: academy forums with their articles, the platform's announcement
// forum and the comments of articles.
struct FakeForumModel {
    // {id, scope, name, description, communityId, ownerId, articleCount}, in the server's order.
    QList<Json> forums;
    // Articles by forum id, each {id, userId, title, content, viewCount, likeCount,
    // commentCount, isPinned, createdAt} and, where the server counts them, topLevelCommentCount.
    QHash<QString, QList<Json>> articles;
    // Where the articles' comments are kept (the back end's comment model).
    FakeCommentModel *commentStore = nullptr;
    // The platform's announcement forum and who may post in it.
    QString platformForumId = QStringLiteral("f-platform");
    QSet<QString> announcers;
    QList<Json> announcements;

    // Appends a comment by 林舟 to an article in the comment model; a reply names its parent.
    void addComment(const QString &articleId, const QString &commentId, const QString &content,
                    const QString &parentId = {});

    // For the program and tests: forums of 夜航书院 (a pinned article with no views and one of 10
    // views whose comments, a comment and a reply to it, are not counted by the server), of
    // 松风书院 (an article of 12 views, counted), of an academy off the feed and of 青灯书院.
    void seedDemo(qint64 nowMs);
};

} // namespace inkvale::test
