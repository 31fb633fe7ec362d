/*
 * Turns forum calls into requests on the shared social client and its JSON answers into domain
 * models. A typical call builds its path or query, awaits the client, then parses the answer
 * inside forumRead, so that JSON library errors surface as one malformed-answer error. Lists are
 * read leniently, while single articles must arrive as an object under "item". The methods are
 * coroutines, so even a refusal thrown before sending reaches the caller when the task is awaited.
 */
#include "features/forum/data/inkvale_forum_repository.h"

#include "features/social_core/data/api_path.h"
#include "features/social_core/data/inkvale_social_client.h"
#include "features/social_core/domain/social_api_exception.h"
#include "shared/data/path_segment.h"
#include "shared/domain/text_rules.h"

namespace inkvale {

namespace {

// Reading an answer never lets a JSON library error out of a call.
template <typename Read>
auto forumRead(Read &&read) -> decltype(read()) {
    // Just JSON library errors are translated; other exceptions, such as the one forumArticleFrom
    // throws for a missing item, pass through unchanged.
    try {
        return read();
    } catch (const nlohmann::json::exception &error) {
        throw MalformedResponseError(QStringLiteral("Unreadable forum answer: ") + QString::fromUtf8(error.what()));
    }
}

// A missing or non-array "items" gives an empty list, and entries that aren't objects are skipped:
// [{...}, null, 5] yields one element. An exception from T::fromJson still fails the whole list.
template <typename T>
QList<T> forumItems(const Json &answer) {
    QList<T> list;
    if (!answer.is_object()) return list;
    const auto it = answer.find("items");
    if (it == answer.end() || !it->is_array()) return list;
    for (const Json &entry : *it) {
        if (entry.is_object()) list.append(T::fromJson(entry));
    }
    return list;
}

// `failure` is the text of the exception thrown when the answer holds no article, which lets each
// operation report its own message.
ForumArticleItem forumArticleFrom(const Json &answer, const QString &failure) {
    return forumRead([&] {
        const auto item = answer.is_object() ? answer.find("item") : answer.end();
        // The checks run left to right, so `item` is dereferenced after it is known to point at a
        // real member.
        if (!answer.is_object() || item == answer.end() || !item->is_object()) throw SocialApiException(failure);
        return ForumArticleItem::fromJson(*item);
    });
}

ForumArticleItem forumParseArticle(const Json &answer) { return forumArticleFrom(answer, ForumRepository::articleInvalidMessage()); }

// An id from a server answer or a link is one path segment, never more; a blank one names no
// article and is refused before anything is sent.
QString forumSegmentPath(const char *head, const QString &id, const QString &label, const char *tail = "") {
    if (TextRules::isBlank(id)) throw InvalidPathSegmentException(label, id);
    // The tail is added after the id has been encoded, so its slash stays a separator: head
    // "/social/forum", id "f1" and tail "/articles" give "/social/forum/f1/articles".
    return ApiPath(QLatin1String(head)).segment(id, label).toString() + QLatin1String(tail);
}

QString forumArticlePath(const QString &articleId, const char *tail = "") {
    return forumSegmentPath("/social/forum/articles", articleId, QStringLiteral("article id"), tail);
}

} // namespace

QString ForumRepository::articleIdMissingMessage() { return QStringLiteral("缺少帖子 ID。"); }
QString ForumRepository::articleInvalidMessage() { return QStringLiteral("帖子数据异常。"); }
QString ForumRepository::announcementFailedMessage() { return QStringLiteral("发布全站公告失败。"); }

// `failure` must hold an exception, since rethrowing a null pointer is undefined behaviour.
// Rethrowing is how the stored type is recovered. The handlers run from specific to general; with
// std::exception first, the more specific ones would never be reached for types derived from it.
// Something that isn't a known exception type gives an empty message.
SocialApiException ForumRepository::normalizeError(std::exception_ptr failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const SocialApiException &error) {
        return error;
    } catch (const AppException &error) {
        return SocialApiException(error.message());
    } catch (const std::exception &error) {
        return SocialApiException(QString::fromUtf8(error.what()));
    } catch (...) {
        return SocialApiException(QString());
    }
}

InkvaleForumRepository::InkvaleForumRepository(std::shared_ptr<InkvaleSocialClient> client) : _client(std::move(client)) {}

QCoro::Task<QList<ForumSummary>> InkvaleForumRepository::listForums(QString communityId) {
    // The community id travels as a query value, so it skips the blank check that path ids get and
    // is handed to the client as it is.
    const SocialQuery query = {{QStringLiteral("scope"), QStringLiteral("community")},
                               {QStringLiteral("communityId"), communityId},
                               {QStringLiteral("take"), 20},
                               {QStringLiteral("skip"), 0}};
    const Json answer = co_await _client->getJson(QStringLiteral("/social/forum"), query);
    co_return forumRead([&] { return forumItems<ForumSummary>(answer); });
}

QCoro::Task<QList<ForumArticleItem>> InkvaleForumRepository::listArticles(QString forumId, ForumArticleListOptions options) {
    // Built before the first co_await, so a blank forum id ends the call with no request made.
    const QString path = forumSegmentPath("/social/forum", forumId, QStringLiteral("forum id"), "/articles");
    SocialQuery query;
    // A filter is sent just when it is switched on; with default options the query stays empty.
    if (options.includeHidden) query.append({QStringLiteral("includeHidden"), QStringLiteral("true")});
    if (options.excludePinned) query.append({QStringLiteral("excludePinned"), QStringLiteral("true")});
    // The flag also goes to the client as an argument of its own, because hidden articles need a
    // sign-in.
    const Json answer = co_await _client->getJson(path, query, options.includeHidden);
    co_return forumRead([&] { return forumItems<ForumArticleItem>(answer); });
}

QCoro::Task<QList<ForumPinnedArticle>> InkvaleForumRepository::listPinnedArticles(QString communityId) {
    SocialQuery query;
    query.append({QStringLiteral("communityId"), communityId});
    const Json answer = co_await _client->getJson(QStringLiteral("/social/forum/pinned"), query);
    co_return forumRead([&] { return forumItems<ForumPinnedArticle>(answer); });
}

QCoro::Task<ForumArticleItem> InkvaleForumRepository::getArticle(QString articleId) {
    const Json answer = co_await _client->getJson(forumArticlePath(articleId));
    co_return forumParseArticle(answer);
}

QCoro::Task<ForumArticleItem> InkvaleForumRepository::createArticle(ForumArticleDraft draft) {
    // The sign-in check comes before the path is built, so a signed-out user gets that error even
    // when the forum id is blank as well. The text names the attempted action.
    _client->requireAuthenticatedWrite(QStringLiteral("发帖"));
    const QString path = forumSegmentPath("/social/forum", draft.forumId, QStringLiteral("forum id"), "/articles");
    const Json answer = co_await _client->postJson(path, draft.toRequestJson());
    co_return forumParseArticle(answer);
}

QCoro::Task<ForumArticleItem> InkvaleForumRepository::updateArticle(ForumArticleDraft draft) {
    // Catches an absent or empty id, ahead of the sign-in check. An id of spaces passes here and
    // is refused later by forumArticlePath, with InvalidPathSegmentException instead of this
    // message.
    if (!draft.articleId || draft.articleId->isEmpty()) throw SocialApiException(articleIdMissingMessage());
    _client->requireAuthenticatedWrite(QStringLiteral("编辑帖子"));
    const Json answer = co_await _client->putJson(forumArticlePath(*draft.articleId), draft.toRequestJson());
    co_return forumParseArticle(answer);
}

QCoro::Task<> InkvaleForumRepository::deleteArticle(QString articleId) {
    _client->requireAuthenticatedWrite(QStringLiteral("删除帖子"));
    // The answer is not read; finishing without an exception is the sign of success.
    co_await _client->deleteJson(forumArticlePath(articleId));
}

// Uses the same PUT path as updateArticle, but the body carries just the moderation status.
QCoro::Task<ForumArticleItem> InkvaleForumRepository::updateStatus(QString articleId, ForumArticleStatus status) {
    _client->requireAuthenticatedWrite(QStringLiteral("更新帖子状态"));
    Json body = Json::object();
    body["moderationStatus"] = json::string(forumArticleStatusWireName(status));
    const Json answer = co_await _client->putJson(forumArticlePath(articleId), std::move(body));
    co_return forumParseArticle(answer);
}

// One route serves both directions: the body states the wanted state instead of asking for a flip,
// so repeating a call sends the same value again. toggleLike works the same way.
QCoro::Task<ForumArticleItem> InkvaleForumRepository::togglePin(QString articleId, bool pinned) {
    _client->requireAuthenticatedWrite(pinned ? QStringLiteral("置顶帖子") : QStringLiteral("取消置顶"));
    Json body = Json::object();
    body["pinned"] = pinned;
    const Json answer = co_await _client->postJson(forumArticlePath(articleId, "/pin"), std::move(body));
    co_return forumParseArticle(answer);
}

QCoro::Task<ForumArticleItem> InkvaleForumRepository::toggleLike(QString articleId, bool liked) {
    _client->requireAuthenticatedWrite(liked ? QStringLiteral("点赞") : QStringLiteral("取消点赞"));
    Json body = Json::object();
    body["liked"] = liked;
    const Json answer = co_await _client->postJson(forumArticlePath(articleId, "/like"), std::move(body));
    co_return forumParseArticle(answer);
}

QCoro::Task<PlatformAnnouncementChannel> InkvaleForumRepository::fetchPlatformAnnouncementChannel() {
    const Json answer = co_await _client->getJson(QStringLiteral("/social/forum/platform"));
    // The whole answer is the channel here, with no "item" wrapper to unpack.
    co_return forumRead([&] { return PlatformAnnouncementChannel::fromJson(answer); });
}

QCoro::Task<ForumArticleItem> InkvaleForumRepository::createPlatformAnnouncement(QString content, QStringList tags, QString title) {
    // Starting from an explicit array makes an empty tag list go out as [] rather than null.
    Json tagList = Json::array();
    for (const QString &tag : tags) tagList.push_back(json::string(tag));
    Json body = Json::object();
    body["title"] = json::string(title);
    body["content"] = json::string(content);
    body["tags"] = std::move(tagList);
    const Json answer = co_await _client->postJson(QStringLiteral("/social/forum/platform/articles"), std::move(body));
    // Parsed like other articles, but with the announcement's own failure text, so screens can
    // tell the two apart.
    co_return forumArticleFrom(answer, announcementFailedMessage());
}

std::optional<QString> InkvaleForumRepository::currentUserId() const { return _client->identityId(); }

} // namespace inkvale
