#pragma once

#include "shared/data/json_support.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

namespace inkvale::test {

// One comment to seed. A reply names its parent; an empty createdAt is now.
struct FakeCommentSeed {
    QString id;
    QString authorId;
    QString authorName;
    QString content;
    QString parentId;
    bool pinned = false;
    QString createdAt;
};

// The back end's comments of every target (a store item, a call, a chapter, a forum article),
// each kept as the server answers it with its target's wire form. The endpoints take the author
// of a new comment from the bearer token; the body's "author" is never believed.
struct FakeCommentModel {
    // In order of creation.
    QList<Json> comments;
    // Who liked which comment: one like per account.
    QHash<QString, QSet<QString>> likes;
    // {commentId, userId, reasonCode} of each report.
    QList<Json> reports;
    // The program and the end-to-end tests: a store item or a call asked for the first time
    // gets a demo thread, so their pages show comments.
    bool demoThreads = false;
    QSet<QString> demoSeeded;
    int nextId = 1;

    // "<kind>|<id>" of a target's wire form (the id as the client reads it back).
    static QString targetKey(const Json &target);
    static Json forumArticleTarget(const QString &articleId);

    Json *find(const QString &id);
    QList<Json> of(const Json &target) const;
    // Appends one comment (its parent's reply count follows) and answers it.
    Json add(const Json &target, const FakeCommentSeed &seed);
    void addThread(const Json &target, const QList<FakeCommentSeed> &seeds);
    // Three comments by 沈砚, 审核员 and 林夕 a day apart, the first pinned, the second with
    // three replies.
    void addDemoThread(const Json &target, qint64 nowMs);
};

} // namespace inkvale::test
