#pragma once

#include "shared/data/json_support.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

namespace inkvale {

// One forum: an academy's own, or the platform's.
struct ForumSummary {
    QString id;
    QString scope;
    QString name;
    QString description;
    QString communityId;
    QString ownerId;
    qint64 articleCount = 0;

    // Texts trimmed (absent is ""), counts also from numeric text (absent is 0).
    static ForumSummary fromJson(const Json &json);

    bool operator==(const ForumSummary &) const = default;
};

// One article of a forum.
struct ForumArticleItem {
    QString id;
    // The author.
    QString userId;
    QString title;
    QString content;
    qint64 viewCount = 0;
    qint64 likeCount = 0;
    qint64 commentCount = 0;
    bool isPinned = false;
    QDateTime createdAt;
    // Replies left out; absent when the server did not count them.
    std::optional<qint64> topLevelCommentCount;

    // Lenient: texts trimmed, counts also from numeric text, flags as the community records
    // read them, a missing or unreadable date the epoch.
    static ForumArticleItem fromJson(const Json &json);
    ForumArticleItem copyWith(qint64 newCommentCount) const;

    bool operator==(const ForumArticleItem &) const = default;
};

// Whether the viewer may post platform-wide announcements, and in which forum they go.
struct PlatformAnnouncementChannel {
    std::optional<QString> id;
    bool canPost = false;

    bool operator==(const PlatformAnnouncementChannel &) const = default;
};

// What the article editor gives back.
struct ForumArticleDraft {
    QString articleId;
    QString forumId;
    QString communityId;
    QString title;
    QString content;
    QStringList tags;

    bool operator==(const ForumArticleDraft &) const = default;
};

} // namespace inkvale
