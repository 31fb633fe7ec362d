#pragma once

#include "features/forum/domain/forum_models.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

namespace inkvale {

struct ForumArticleListOptions {
    bool excludePinned = false;
    bool includeHidden = false;
};

// The back end's forums: academy forums and their articles, and the platform's announcement
// channel. Reads need no sign-in; failures reach the caller.
class ForumRepository {
public:
    virtual ~ForumRepository() = default;

    // The first 20 forums of an academy (a blank id: the platform's academy forums in general);
    // an answer without "items" gives none.
    virtual QCoro::Task<QList<ForumSummary>> listForums(QString communityId) = 0;
    virtual QCoro::Task<QList<ForumArticleItem>> listArticles(QString forumId, ForumArticleListOptions options = {}) = 0;
    virtual QCoro::Task<PlatformAnnouncementChannel> fetchPlatformAnnouncementChannel() = 0;
    // The created article; an answer without it fails ("发布全站公告失败。").
    virtual QCoro::Task<ForumArticleItem> createPlatformAnnouncement(QString content, QStringList tags, QString title) = 0;
};

} // namespace inkvale
