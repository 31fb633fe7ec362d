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

    bool operator==(const CommentTarget &) const = default;
};

// "store_item", "forum_article", …
QString commentTargetKindWire(CommentTargetKind kind);

struct CommentAuthor {
    QString id;
    QString name;
    std::optional<QString> avatar;

    bool operator==(const CommentAuthor &) const = default;
};

// One comment as the server sends it. A comment whose parent id is absent or blank is a
// top-level comment; otherwise it replies to that one.
struct CommentEntry {
    QString id;
    CommentAuthor author;
    QString content;
    std::optional<QString> parentId;
    QDateTime createdAt;

    bool isTopLevel() const;
    // Lenient: texts trimmed, a missing or unreadable date the epoch.
    static CommentEntry fromRemoteJson(const Json &json);

    bool operator==(const CommentEntry &) const = default;
};

} // namespace inkvale
