#include "features/forum/domain/forum_models.h"

#include "features/community/domain/community_vocabulary.h"
#include "features/social_core/domain/social_json_readers.h"

namespace inkvale {

namespace {
QString forumText(const Json &json, const char *key) { return socialjson::readText(json, key).value_or(QString()); }
qint64 forumCount(const Json &json, const char *key) { return socialjson::readInteger(json, key).value_or(0); }
} // namespace

ForumSummary ForumSummary::fromJson(const Json &json) {
    ForumSummary forum;
    forum.id = forumText(json, "id");
    forum.scope = forumText(json, "scope");
    forum.name = forumText(json, "name");
    forum.description = forumText(json, "description");
    forum.communityId = forumText(json, "communityId");
    forum.ownerId = forumText(json, "ownerId");
    forum.articleCount = forumCount(json, "articleCount");
    return forum;
}

ForumArticleItem ForumArticleItem::fromJson(const Json &json) {
    ForumArticleItem article;
    article.id = forumText(json, "id");
    article.userId = forumText(json, "userId");
    article.title = forumText(json, "title");
    article.content = forumText(json, "content");
    article.viewCount = forumCount(json, "viewCount");
    article.likeCount = forumCount(json, "likeCount");
    article.commentCount = forumCount(json, "commentCount");
    article.isPinned = socialjson::readFlag(json, "isPinned");
    article.createdAt = socialjson::readDateTime(json, "createdAt").value_or(communityEpoch());
    article.topLevelCommentCount = socialjson::readInteger(json, "topLevelCommentCount");
    return article;
}

ForumArticleItem ForumArticleItem::copyWith(qint64 newCommentCount) const {
    ForumArticleItem copy = *this;
    copy.commentCount = newCommentCount;
    return copy;
}

} // namespace inkvale
