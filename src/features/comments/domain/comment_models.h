#pragma once

#include "shared/data/json_support.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace inkvale {

enum class CommentTargetKind { localWork, storeItem, workRevision, forumArticle, chapter, paragraph, call };

// What a comment belongs to. `id` names the thing itself (empty when there is none); every
// other field is set only by the constructors that name it.
struct CommentTarget {
    CommentTargetKind kind = CommentTargetKind::localWork;
    QString id;
    std::optional<QString> appId;
    std::optional<QString> communityId;
    std::optional<QString> ownerId;
    std::optional<QString> title;
    std::optional<QString> route;
    std::optional<QString> workId;
    std::optional<QString> revisionId;
    std::optional<QString> articleId;
    std::optional<QString> chapterId;
    std::optional<QString> paragraphId;
    std::optional<QString> callId;

    // A work on this device; never sent to the server.
    static CommentTarget localWork(const QString &title, const QString &workId) {
        CommentTarget target;
        target.kind = CommentTargetKind::localWork;
        target.id = workId;
        target.workId = workId;
        target.title = title;
        return target;
    }

    static CommentTarget storeItem(const QString &id, const QString &ownerId, const QString &title,
                                   std::optional<QString> appId = std::nullopt,
                                   std::optional<QString> communityId = std::nullopt,
                                   std::optional<QString> revisionId = std::nullopt,
                                   std::optional<QString> workId = std::nullopt) {
        CommentTarget target;
        target.kind = CommentTargetKind::storeItem;
        target.id = id;
        target.ownerId = ownerId;
        target.title = title;
        target.appId = std::move(appId);
        target.communityId = std::move(communityId);
        target.revisionId = std::move(revisionId);
        target.workId = std::move(workId);
        return target;
    }

    static CommentTarget chapter(std::optional<QString> appId, const QString &chapterId,
                                 std::optional<QString> communityId, std::optional<QString> ownerId,
                                 std::optional<QString> revisionId, std::optional<QString> title,
                                 std::optional<QString> workId) {
        CommentTarget target;
        target.kind = CommentTargetKind::chapter;
        target.id = chapterId;
        target.chapterId = chapterId;
        target.appId = std::move(appId);
        target.communityId = std::move(communityId);
        target.ownerId = std::move(ownerId);
        target.revisionId = std::move(revisionId);
        target.title = std::move(title);
        target.workId = std::move(workId);
        return target;
    }

    static CommentTarget paragraph(std::optional<QString> appId, const QString &chapterId,
                                   std::optional<QString> communityId, std::optional<QString> ownerId,
                                   const QString &paragraphId, std::optional<QString> revisionId,
                                   std::optional<QString> title, std::optional<QString> workId) {
        CommentTarget target = chapter(std::move(appId), chapterId, std::move(communityId), std::move(ownerId),
                                       std::move(revisionId), std::move(title), std::move(workId));
        target.kind = CommentTargetKind::paragraph;
        target.id = paragraphId;
        target.paragraphId = paragraphId;
        return target;
    }

    // A call for works; the call page passes "/calls/<id>" as route.
    static CommentTarget call(const QString &callId, std::optional<QString> ownerId, std::optional<QString> route,
                              std::optional<QString> title) {
        CommentTarget target;
        target.kind = CommentTargetKind::call;
        target.id = callId;
        target.callId = callId;
        target.ownerId = std::move(ownerId);
        target.route = std::move(route);
        target.title = std::move(title);
        return target;
    }

    // A forum article's comments; the article belongs to the maker's own app.
    static CommentTarget forumArticle(const QString &articleId, const QString &communityId, const QString &ownerId,
                                      std::optional<QString> route = std::nullopt, std::optional<QString> title = std::nullopt) {
        CommentTarget target;
        target.kind = CommentTargetKind::forumArticle;
        target.id = articleId;
        target.articleId = articleId;
        target.appId = QStringLiteral("plumet");
        target.communityId = communityId;
        target.ownerId = ownerId;
        target.route = std::move(route);
        target.title = std::move(title);
        return target;
    }

    // {"kind", "ref"} with all twelve "ref" members, null where unset. A local work is never
    // sent: a StateError before anything is built.
    Json toRemoteJson() const;
    // The wire form read back leniently: "ref" when it is an object, the id by the kind's own
    // key then the general chain, title from "name" and the owner from "authorId"/"userId"
    // when missing.
    static CommentTarget fromJson(const Json &json);

    bool operator==(const CommentTarget &) const = default;
};

// "store_item", "forum_article", …
QString commentTargetKindWire(CommentTargetKind kind);
// The exact wire names; anything else is a local work.
CommentTargetKind commentTargetKindFromWire(const QString &wire);

enum class CommentSourceKind { remoteSocial, localAnnotation };

enum class CommentEntryStatus { approved, submitted, hidden, rejected, archived };

struct CommentAuthor {
    QString id;
    QString name;
    std::optional<QString> avatar;

    static CommentAuthor fromJson(const Json &json);
    Json toJson() const;

    bool operator==(const CommentAuthor &) const = default;
};

// One comment. A comment whose parent id is absent or blank is a top-level comment;
// otherwise it replies to that one (there is one level of replies).
struct CommentEntry {
    QString id;
    CommentSourceKind sourceKind = CommentSourceKind::remoteSocial;
    CommentTarget target;
    CommentAuthor author;
    QString content;
    std::optional<QString> parentId;
    std::optional<QString> replyToUserId;
    CommentEntryStatus status = CommentEntryStatus::approved;
    qint64 likeCount = 0;
    qint64 replyCount = 0;
    bool pinned = false;
    // The passage of the book a local annotation refers to; never set for server comments.
    std::optional<QString> quotedText;
    std::optional<QString> chapterId;
    std::optional<QString> chapterTitle;
    std::optional<int> paragraphIndex;
    QDateTime createdAt;

    bool isTopLevel() const;
    // Lenient: texts trimmed, a numeric id "", unknown status approved, unusable counts 0, a
    // missing or unreadable date the epoch.
    static CommentEntry fromRemoteJson(const Json &json);

    bool operator==(const CommentEntry &) const = default;
};

// What a comment source allows; asked for each time the panel builds.
struct CommentRepositoryCapabilities {
    CommentSourceKind sourceKind = CommentSourceKind::remoteSocial;
    bool canCompose = false;
    bool canLocate = false;
    std::optional<QString> notice;
};

} // namespace inkvale
