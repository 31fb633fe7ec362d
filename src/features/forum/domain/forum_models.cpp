/*
 * Turns forum JSON into value types and back, without failing on odd input: the small readers at
 * the top answer a fallback or an absent value, and the fromJson methods build on them. Which
 * reader a field uses decides whether an unusable value becomes a default or stays absent, and
 * callers rely on that difference. The way out is a draft, filled from an article or by the editor
 * and written as a request body. Changes to an article go through copyWith, which the like merge
 * uses too.
 */
#include "features/forum/domain/forum_models.h"

#include "features/community/domain/community_vocabulary.h"
#include "features/social_core/domain/social_json_readers.h"

#include <cmath>

namespace inkvale {

namespace {

QString forumText(const Json &json, const char *key) { return socialjson::readText(json, key).value_or(QString()); }
qint64 forumCount(const Json &json, const char *key) { return socialjson::readInteger(json, key).value_or(0); }

// The pointer leads into the given document, so it is valid only while that document lives and is
// unchanged. Null stands for an absent key as well as for a root that is no object; a key holding
// JSON null still gives a pointer, which is why the callers check the type too.
const Json *forumMember(const Json &json, const char *key) {
    if (!json.is_object()) return nullptr;
    const auto it = json.find(key);
    return it == json.end() ? nullptr : &*it;
}

// Takes true and false alone: 1 or "true" gives an absent value, so a caller can tell "not said"
// from "no".
std::optional<bool> forumRealBool(const Json &json, const char *key) {
    const Json *value = forumMember(json, key);
    if (!value || !value->is_boolean()) return std::nullopt;
    return value->get<bool>();
}

// Answers a copy, so the result may outlive the document it was read from.
std::optional<Json> forumMap(const Json &json, const char *key) {
    const Json *value = forumMember(json, key);
    if (!value || !value->is_object()) return std::nullopt;
    return *value;
}

// The epoch as fallback keeps the date usable in comparisons: an article without a date sorts
// behind dated ones when the newest come first.
QDateTime forumDate(const Json &json, const char *key) {
    return socialjson::readDateTime(json, key).value_or(communityEpoch());
}

// A count the server adds only where it counted: a text is not one.
std::optional<qint64> forumCountedNumber(const Json &json, const char *key) {
    const Json *value = forumMember(json, key);
    if (!value || !value->is_number()) return std::nullopt;
    if (value->is_number_integer()) return socialjson::readInteger(*value);
    const double number = value->get<double>();
    // Converting a double outside the range of qint64 is undefined, so the bound stays just below
    // its maximum of about 9.22e18. 3.7 becomes 3, while 1e19 is absent.
    if (!std::isfinite(number) || std::abs(number) >= 9.2e18) return std::nullopt;
    return qint64(std::trunc(number));
}

} // namespace

ForumArticleStatus forumArticleStatusFromWire(const std::optional<QString> &value) {
    if (!value) return ForumArticleStatus::approved;
    if (*value == QLatin1String("submitted")) return ForumArticleStatus::submitted;
    if (*value == QLatin1String("hidden")) return ForumArticleStatus::hidden;
    if (*value == QLatin1String("rejected")) return ForumArticleStatus::rejected;
    if (*value == QLatin1String("archived")) return ForumArticleStatus::archived;
    return ForumArticleStatus::approved;
}

QString forumArticleStatusWireName(ForumArticleStatus status) {
    switch (status) {
    case ForumArticleStatus::submitted: return QStringLiteral("submitted");
    case ForumArticleStatus::approved: return QStringLiteral("approved");
    case ForumArticleStatus::hidden: return QStringLiteral("hidden");
    case ForumArticleStatus::rejected: return QStringLiteral("rejected");
    case ForumArticleStatus::archived: return QStringLiteral("archived");
    }
    // Reached only by a value outside the enumerators. The switch has no default, so a compiler
    // can warn when a new status is not handled.
    return QStringLiteral("approved");
}

ForumSummary ForumSummary::fromJson(const Json &json) {
    ForumSummary forum;
    forum.id = forumText(json, "id");
    // An absent scope compares unequal to the text and so becomes community, like an unknown one.
    forum.scope = socialjson::readText(json, "scope") == QLatin1String("global") ? ForumScope::global : ForumScope::community;
    forum.name = forumText(json, "name");
    forum.description = socialjson::readText(json, "description");
    forum.communityId = socialjson::readText(json, "communityId");
    forum.ownerId = forumText(json, "ownerId");
    forum.articleCount = forumCount(json, "articleCount");
    return forum;
}

ForumUserSnapshot ForumUserSnapshot::fromJson(const Json &json) {
    ForumUserSnapshot user;
    user.id = forumText(json, "id");
    user.nickname = socialjson::readText(json, "nickname").value_or(QStringLiteral("Unknown"));
    user.avatarUrl = socialjson::readText(json, "avatarUrl");
    return user;
}

ForumArticleItem ForumArticleItem::fromJson(const Json &json) {
    ForumArticleItem article;
    article.id = forumText(json, "id");
    article.forumId = forumText(json, "forumId");
    article.userId = forumText(json, "userId");
    article.title = forumText(json, "title");
    article.content = forumText(json, "content");
    article.tags = socialjson::readTextList(json, "tags");
    article.viewCount = forumCount(json, "viewCount");
    article.likeCount = forumCount(json, "likeCount");
    article.commentCount = forumCount(json, "commentCount");
    article.isPinned = socialjson::readFlag(json, "isPinned");
    article.status = forumArticleStatusFromWire(socialjson::readText(json, "moderationStatus"));
    // An empty object still makes a user, with an empty id and the nickname "Unknown"; only a
    // value that is no object leaves the author absent.
    if (const std::optional<Json> user = forumMap(json, "user")) article.user = ForumUserSnapshot::fromJson(*user);
    article.aiSignal = forumMap(json, "aiSignal");
    article.hiddenAt = socialjson::readDateTime(json, "hiddenAt");
    article.createdAt = forumDate(json, "createdAt");
    article.updatedAt = forumDate(json, "updatedAt");
    article.likedByViewer = forumRealBool(json, "likedByViewer");
    article.communityName = socialjson::readText(json, "communityName");
    article.communityId = socialjson::readText(json, "communityId");
    article.authorIsFollowed = forumRealBool(json, "authorIsFollowed").value_or(false);
    article.topLevelCommentCount = forumCountedNumber(json, "topLevelCommentCount");
    return article;
}

ForumArticleItem ForumArticleItem::copyWith(const ForumArticleChanges &changes) const {
    ForumArticleItem copy = *this;
    // These tests ask whether a value was given, not whether it is true: authorIsFollowed = false
    // is a change and is applied.
    if (changes.authorIsFollowed) copy.authorIsFollowed = *changes.authorIsFollowed;
    if (changes.commentCount) copy.commentCount = *changes.commentCount;
    if (changes.content) copy.content = *changes.content;
    if (changes.isPinned) copy.isPinned = *changes.isPinned;
    if (changes.likeCount) copy.likeCount = *changes.likeCount;
    if (changes.likedByViewer) copy.likedByViewer = *changes.likedByViewer;
    if (changes.status) copy.status = *changes.status;
    if (changes.tags) copy.tags = *changes.tags;
    if (changes.title) copy.title = *changes.title;
    if (changes.updatedAt) copy.updatedAt = *changes.updatedAt;
    return copy;
}

// Without a signed-in user nobody owns the article, so the answer is false.
bool ForumArticleItem::isOwnedBy(const std::optional<QString> &user) const { return user && *user == userId; }

ForumPinnedArticle ForumPinnedArticle::fromJson(const Json &json) {
    ForumPinnedArticle entry;
    // Compared as sent: " global" is an academy's pin.
    const Json *scope = forumMember(json, "scope");
    entry.scope = scope && scope->is_string() && scope->get<std::string>() == "global" ? ForumPinnedScope::global
                                                                                       : ForumPinnedScope::community;
    entry.forumId = forumText(json, "forumId");
    const Json *community = forumMember(json, "communityId");
    // A blank text gives an empty but present id here, while a value that is no text leaves it
    // absent.
    if (community && community->is_string()) entry.communityId = json::toQString(community->get<std::string>()).trimmed();
    // Without an article object the entry is still built, around an article with empty texts and
    // epoch dates.
    entry.article = ForumArticleItem::fromJson(forumMap(json, "article").value_or(Json::object()));
    return entry;
}

PlatformAnnouncementChannel PlatformAnnouncementChannel::fromJson(const Json &answer) {
    PlatformAnnouncementChannel channel;
    if (const std::optional<Json> item = forumMap(answer, "item")) channel.id = socialjson::readText(*item, "id");
    channel.canPost = forumRealBool(answer, "canPost").value_or(false);
    return channel;
}

ForumArticleDraft ForumArticleDraft::fromArticle(const ForumArticleItem &article, const std::optional<QString> &communityId) {
    ForumArticleDraft draft;
    draft.articleId = article.id;
    draft.forumId = article.forumId;
    // Comes from the caller, not from article.communityId, which may be absent.
    draft.communityId = communityId;
    draft.title = article.title;
    draft.content = article.content;
    draft.tags = article.tags;
    return draft;
}

Json ForumArticleDraft::toRequestJson() const {
    // Made an array explicitly, so that a draft without tags sends [] and not null. The ids of the
    // draft are not part of the body.
    Json tagList = Json::array();
    for (const QString &tag : tags) tagList.push_back(json::string(tag));
    Json body = Json::object();
    body["title"] = json::string(title.trimmed());
    body["content"] = json::string(content.trimmed());
    body["tags"] = std::move(tagList);
    return body;
}

ForumArticleItem mergeForumLikeMutation(const ForumArticleItem &previous, const ForumArticleItem &answer, bool wanted) {
    // With 4 likes before, an answer of 5 without likedByViewer and wanted true, the result has 5
    // likes and is liked. Designated initializers must keep the order in which ForumArticleChanges
    // declares its fields.
    return previous.copyWith({.likeCount = answer.likeCount, .likedByViewer = answer.likedByViewer.value_or(wanted)});
}

} // namespace inkvale
