#pragma once

#include "shared/data/json_support.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

namespace inkvale {

enum class ForumScope { global, community };
// Where an article is pinned: for the whole platform or in one academy.
enum class ForumPinnedScope { global, community };
enum class ForumArticleStatus { submitted, approved, hidden, rejected, archived };

// Exactly "submitted", "hidden", "rejected" and "archived"; anything else is approved.
ForumArticleStatus forumArticleStatusFromWire(const std::optional<QString> &value);
QString forumArticleStatusWireName(ForumArticleStatus status);

// One forum: an academy's own, or the platform's.
struct ForumSummary {
    QString id;
    ForumScope scope = ForumScope::community;
    QString name;
    std::optional<QString> description;
    std::optional<QString> communityId;
    QString ownerId;
    qint64 articleCount = 0;

    // Texts trimmed (blank is absent), counts also from numeric text (absent is 0).
    static ForumSummary fromJson(const Json &json);

    bool operator==(const ForumSummary &) const = default;
};

// The author as an article carries it.
struct ForumUserSnapshot {
    QString id;
    QString nickname = QStringLiteral("Unknown");
    std::optional<QString> avatarUrl;

    static ForumUserSnapshot fromJson(const Json &json);

    bool operator==(const ForumUserSnapshot &) const = default;
};

struct ForumArticleChanges;

// One article of a forum.
struct ForumArticleItem {
    QString id;
    QString forumId;
    // The author.
    QString userId;
    QString title;
    QString content;
    QStringList tags;
    qint64 viewCount = 0;
    qint64 likeCount = 0;
    qint64 commentCount = 0;
    bool isPinned = false;
    ForumArticleStatus status = ForumArticleStatus::approved;
    std::optional<ForumUserSnapshot> user;
    // Kept as the server sent it; the article page reads its "reasonCodes".
    std::optional<Json> aiSignal;
    std::optional<QDateTime> hiddenAt;
    QDateTime createdAt;
    QDateTime updatedAt;
    // Only a real boolean counts.
    std::optional<bool> likedByViewer;
    std::optional<QString> communityName;
    std::optional<QString> communityId;
    bool authorIsFollowed = false;
    // Replies left out; absent when the server did not count them.
    std::optional<qint64> topLevelCommentCount;

    // Lenient: texts trimmed, counts also from numeric text, a missing or unreadable date the
    // epoch; never fails.
    static ForumArticleItem fromJson(const Json &json);
    // Each value given replaces its field; nothing can be cleared this way.
    ForumArticleItem copyWith(const ForumArticleChanges &changes) const;
    bool isOwnedBy(const std::optional<QString> &userId) const;

    bool operator==(const ForumArticleItem &) const = default;
};

struct ForumArticleChanges {
    std::optional<bool> authorIsFollowed;
    std::optional<qint64> commentCount;
    std::optional<QString> content;
    std::optional<bool> isPinned;
    std::optional<qint64> likeCount;
    std::optional<bool> likedByViewer;
    std::optional<ForumArticleStatus> status;
    std::optional<QStringList> tags;
    std::optional<QString> title;
    std::optional<QDateTime> updatedAt;
};

// One entry of the pinned list.
struct ForumPinnedArticle {
    ForumPinnedScope scope = ForumPinnedScope::community;
    QString forumId;
    // May be empty.
    std::optional<QString> communityId;
    ForumArticleItem article;

    static ForumPinnedArticle fromJson(const Json &json);

    bool operator==(const ForumPinnedArticle &) const = default;
};

// Whether the viewer may post platform-wide announcements, and in which forum they go.
struct PlatformAnnouncementChannel {
    std::optional<QString> id;
    bool canPost = false;

    static PlatformAnnouncementChannel fromJson(const Json &answer);

    bool operator==(const PlatformAnnouncementChannel &) const = default;
};

// What the article editor takes and gives back.
struct ForumArticleDraft {
    // Absent for a new article.
    std::optional<QString> articleId;
    QString forumId;
    std::optional<QString> communityId;
    QString title;
    QString content;
    QStringList tags;

    static ForumArticleDraft fromArticle(const ForumArticleItem &article, const std::optional<QString> &communityId);
    // {"title", "content"} trimmed and the tags as they are.
    Json toRequestJson() const;

    bool operator==(const ForumArticleDraft &) const = default;
};

// The article after a like: the count from the answer, the viewer's like from the answer or,
// when it has none, what was asked for; everything else as it was.
ForumArticleItem mergeForumLikeMutation(const ForumArticleItem &previous, const ForumArticleItem &answer, bool wanted);

} // namespace inkvale
