/*
 * Declares a forum repository that answers the ForumRepository interface through a social client
 * held by shared pointer. The requests are coroutines to be awaited, while currentUserId answers
 * at once.
 */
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
    // A default argument follows the static type of the call: through a ForumRepository pointer
    // the default declared there applies, not this one.
    QCoro::Task<QList<ForumArticleItem>> listArticles(QString forumId, ForumArticleListOptions options = {}) override;
    QCoro::Task<QList<ForumPinnedArticle>> listPinnedArticles(QString communityId) override;
    QCoro::Task<ForumArticleItem> getArticle(QString articleId) override;
    QCoro::Task<ForumArticleItem> createArticle(ForumArticleDraft draft) override;
    QCoro::Task<ForumArticleItem> updateArticle(ForumArticleDraft draft) override;
    QCoro::Task<> deleteArticle(QString articleId) override;
    QCoro::Task<ForumArticleItem> updateStatus(QString articleId, ForumArticleStatus status) override;
    QCoro::Task<ForumArticleItem> togglePin(QString articleId, bool pinned) override;
    QCoro::Task<ForumArticleItem> toggleLike(QString articleId, bool liked) override;
    QCoro::Task<PlatformAnnouncementChannel> fetchPlatformAnnouncementChannel() override;
    QCoro::Task<ForumArticleItem> createPlatformAnnouncement(QString content, QStringList tags, QString title) override;
    std::optional<QString> currentUserId() const override;

private:
    // Set once by the constructor and never reseated; the shared ownership keeps the client alive
    // for as long as this repository exists.
    const std::shared_ptr<InkvaleSocialClient> _client;
};

} // namespace inkvale
