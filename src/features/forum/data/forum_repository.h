#pragma once

#include "features/forum/domain/forum_models.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <exception>
#include <optional>

namespace inkvale {

class SocialApiException;

struct ForumArticleListOptions {
    bool excludePinned = false;
    bool includeHidden = false;
};

// The back end's forums: academy forums and their articles, and the platform's announcement
// channel. Nothing is cached: every call asks the server. Reads need no sign-in; writes fail
// before sending while signed out; failures reach the caller unchanged. Article and forum ids
// go into the path as one encoded segment, and a blank one is refused before sending.
class ForumRepository {
public:
    virtual ~ForumRepository() = default;

    // The first 20 forums of an academy (a blank id: the academy forums of every academy);
    // an answer without "items" gives none.
    virtual QCoro::Task<QList<ForumSummary>> listForums(QString communityId) = 0;
    // Hidden articles need sign-in (and a manager's rights on the server).
    virtual QCoro::Task<QList<ForumArticleItem>> listArticles(QString forumId, ForumArticleListOptions options = {}) = 0;
    virtual QCoro::Task<QList<ForumPinnedArticle>> listPinnedArticles(QString communityId) = 0;
    virtual QCoro::Task<ForumArticleItem> getArticle(QString articleId) = 0;
    virtual QCoro::Task<ForumArticleItem> createArticle(ForumArticleDraft draft) = 0;
    // A draft without an article id fails at once ("缺少帖子 ID。").
    virtual QCoro::Task<ForumArticleItem> updateArticle(ForumArticleDraft draft) = 0;
    virtual QCoro::Task<> deleteArticle(QString articleId) = 0;
    virtual QCoro::Task<ForumArticleItem> updateStatus(QString articleId, ForumArticleStatus status) = 0;
    virtual QCoro::Task<ForumArticleItem> togglePin(QString articleId, bool pinned) = 0;
    virtual QCoro::Task<ForumArticleItem> toggleLike(QString articleId, bool liked) = 0;
    virtual QCoro::Task<PlatformAnnouncementChannel> fetchPlatformAnnouncementChannel() = 0;
    // The created article; an answer without it fails ("发布全站公告失败。").
    virtual QCoro::Task<ForumArticleItem> createPlatformAnnouncement(QString content, QStringList tags, QString title) = 0;

    // The signed-in (or anonymous) identity's id; none without one.
    virtual std::optional<QString> currentUserId() const = 0;
    // The failure as a SocialApiException: itself when it is one, else one holding its text.
    static SocialApiException normalizeError(std::exception_ptr failure);

    // The repository's own refusals, raised without an answer; screens recognise them by these.
    static QString articleIdMissingMessage();
    static QString articleInvalidMessage();
    static QString announcementFailedMessage();
};

} // namespace inkvale
