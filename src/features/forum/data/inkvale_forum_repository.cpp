#include "features/forum/data/inkvale_forum_repository.h"

#include "features/social_core/data/api_path.h"
#include "features/social_core/data/inkvale_social_client.h"
#include "features/social_core/domain/social_api_exception.h"
#include "features/social_core/domain/social_json_readers.h"
#include "shared/data/path_segment.h"
#include "features/social_core/domain/server_error_codes.h"
#include "shared/domain/text_rules.h"

namespace inkvale {

namespace {

// Reading an answer never lets a JSON library error out of a call.
template <typename Read>
auto forumRead(Read &&read) -> decltype(read()) {
    try {
        return read();
    } catch (const nlohmann::json::exception &error) {
        throw MalformedResponseError(QStringLiteral("Unreadable forum answer: ") + QString::fromUtf8(error.what()));
    }
}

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

} // namespace

InkvaleForumRepository::InkvaleForumRepository(std::shared_ptr<InkvaleSocialClient> client) : _client(std::move(client)) {}

QCoro::Task<QList<ForumSummary>> InkvaleForumRepository::listForums(QString communityId) {
    const SocialQuery query = {{QStringLiteral("scope"), QStringLiteral("community")},
                               {QStringLiteral("communityId"), communityId},
                               {QStringLiteral("take"), 20},
                               {QStringLiteral("skip"), 0}};
    const Json answer = co_await _client->getJson(QStringLiteral("/social/forum"), query);
    co_return forumRead([&] { return forumItems<ForumSummary>(answer); });
}

QCoro::Task<QList<ForumArticleItem>> InkvaleForumRepository::listArticles(QString forumId, ForumArticleListOptions options) {
    // A forum id from a server answer or a link is one path segment, never more.
    if (TextRules::isBlank(forumId)) throw InvalidPathSegmentException(QStringLiteral("forum id"), forumId);
    const QString path = ApiPath(QStringLiteral("/social/forum")).segment(forumId, QStringLiteral("forum id")).toString() +
                         QStringLiteral("/articles");
    SocialQuery query;
    if (options.excludePinned) query.append({QStringLiteral("excludePinned"), QStringLiteral("true")});
    if (options.includeHidden) query.append({QStringLiteral("includeHidden"), QStringLiteral("true")});
    const Json answer = co_await _client->getJson(path, query);
    co_return forumRead([&] { return forumItems<ForumArticleItem>(answer); });
}

QCoro::Task<PlatformAnnouncementChannel> InkvaleForumRepository::fetchPlatformAnnouncementChannel() {
    const Json answer = co_await _client->getJson(QStringLiteral("/social/forum/platform"));
    co_return forumRead([&] {
        PlatformAnnouncementChannel channel;
        if (!answer.is_object()) return channel;
        const auto item = answer.find("item");
        if (item != answer.end() && item->is_object()) channel.id = socialjson::readText(*item, "id");
        const auto canPost = answer.find("canPost");
        channel.canPost = canPost != answer.end() && canPost->is_boolean() && canPost->get<bool>();
        return channel;
    });
}

QCoro::Task<ForumArticleItem> InkvaleForumRepository::createPlatformAnnouncement(QString content, QStringList tags, QString title) {
    Json tagList = Json::array();
    for (const QString &tag : tags) tagList.push_back(json::string(tag));
    Json body = Json::object();
    body["title"] = json::string(title);
    body["content"] = json::string(content);
    body["tags"] = std::move(tagList);
    const Json answer = co_await _client->postJson(QStringLiteral("/social/forum/platform/articles"), std::move(body));
    co_return forumRead([&] {
        const auto item = answer.is_object() ? answer.find("item") : answer.end();
        if (!answer.is_object() || item == answer.end() || !item->is_object()) {
            throw SocialApiException(QStringLiteral("发布全站公告失败。"));
        }
        return ForumArticleItem::fromJson(*item);
    });
}

} // namespace inkvale
