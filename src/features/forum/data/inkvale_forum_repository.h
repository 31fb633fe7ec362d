#pragma once

#include "features/forum/data/forum_repository.h"

#include <memory>

namespace inkvale {

class InkvaleSocialClient;

// The forum calls over the shared back-end client.
class InkvaleForumRepository final : public ForumRepository {
public:
    explicit InkvaleForumRepository(std::shared_ptr<InkvaleSocialClient> client);

    QCoro::Task<QList<ForumSummary>> listForums(QString communityId) override;
    QCoro::Task<QList<ForumArticleItem>> listArticles(QString forumId, ForumArticleListOptions options = {}) override;
    QCoro::Task<PlatformAnnouncementChannel> fetchPlatformAnnouncementChannel() override;
    QCoro::Task<ForumArticleItem> createPlatformAnnouncement(QString content, QStringList tags, QString title) override;

private:
    const std::shared_ptr<InkvaleSocialClient> _client;
};

} // namespace inkvale
