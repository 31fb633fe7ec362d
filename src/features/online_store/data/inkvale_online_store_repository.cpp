#include "features/online_store/data/inkvale_online_store_repository.h"

#include "features/social_core/data/inkvale_social_client.h"
#include "features/social_core/domain/server_error_codes.h"
#include "shared/data/path_segment.h"
#include "shared/domain/app_exception.h"
#include "shared/domain/text_rules.h"

#include <QUrl>

namespace inkvale {

namespace {

// Reading an answer never lets a JSON library error out of a call.
template <typename Read>
auto storeRead(Read &&read) -> decltype(read()) {
    try {
        return read();
    } catch (const nlohmann::json::exception &error) {
        throw MalformedResponseError(QStringLiteral("Unreadable store answer: ") + QString::fromUtf8(error.what()));
    }
}

} // namespace

InkvaleOnlineStoreRepository::InkvaleOnlineStoreRepository(std::shared_ptr<InkvaleSocialClient> client)
    : _client(std::move(client)) {}

QCoro::Task<SocialPagedResponse<OnlineStoreWorkItem>> InkvaleOnlineStoreRepository::listCommunityWorks(
    QString communityId, int pageSize, bool featuredOnly, QString status) {
    const QString id = TextRules::trim(communityId);
    if (id.isEmpty()) {
        SocialPagedResponse<OnlineStoreWorkItem> empty;
        empty.pageSize = pageSize;
        co_return empty;
    }
    const SocialQuery query = {
        {QStringLiteral("appId"), appId},
        {QStringLiteral("communityId"), id},
        {QStringLiteral("status"), status},
        {QStringLiteral("recommended"), featuredOnly ? QVariant(QStringLiteral("true")) : QVariant()},
        {QStringLiteral("sort"), featuredOnly ? QStringLiteral("recommended") : QStringLiteral("latest")},
        {QStringLiteral("take"), pageSize},
        {QStringLiteral("skip"), 0},
    };
    const Json answer = co_await _client->getJson(QStringLiteral("/social/store"), query);
    co_return storeRead([&] {
        return _client->parsePaged<OnlineStoreWorkItem>(answer, &OnlineStoreWorkItem::fromJson, pageSize);
    });
}

QCoro::Task<OnlineStoreWorkItem> InkvaleOnlineStoreRepository::updateCommunityWorkOperation(OnlineStoreWorkItem work,
                                                                                             QString reason,
                                                                                             CommunityWorkOperation operation) {
    _client->requireAuthenticatedWrite(QStringLiteral("管理书院作品"));
    const QString key = TextRules::trim(work.storeItemId.isEmpty() ? work.id : work.storeItemId);
    if (key.isEmpty()) throw StateError(QStringLiteral("Missing store item id."));
    // A key from a server answer stays one segment of the path.
    const QString path = QStringLiteral("/social/store/") + QString::fromLatin1(QUrl::toPercentEncoding(validatePathSegment(key, QStringLiteral("store item id"))));
    Json body = Json::object();
    if (operation.isRecommended) body["isRecommended"] = *operation.isRecommended;
    if (operation.isPinned) body["isPinned"] = *operation.isPinned;
    if (operation.status) body["status"] = json::toStd(*operation.status);
    body["reason"] = json::toStd(reason);
    const Json answer = co_await _client->putJson(path, std::move(body));
    co_return storeRead([&] {
        const auto item = answer.find("item");
        if (!answer.is_object() || item == answer.end() || !item->is_object()) {
            throw MalformedResponseError(QStringLiteral("Missing store item."));
        }
        return OnlineStoreWorkItem::fromJson(*item);
    });
}

QCoro::Task<bool> InkvaleOnlineStoreRepository::setAuthorProfileFollow(std::optional<QString> authorAvatar, QString authorId,
                                                                       QString authorName, bool follow) {
    const QString id = TextRules::trim(authorId);
    if (id.isEmpty()) co_return follow;
    _client->requireAuthenticatedWrite(follow ? QStringLiteral("关注作者") : QStringLiteral("取消关注作者"));
    const QString path = QStringLiteral("/social/store/authors/") +
                         QString::fromLatin1(QUrl::toPercentEncoding(validatePathSegment(id, QStringLiteral("author id")))) +
                         QStringLiteral("/follow");
    if (follow) {
        Json body{{"appId", json::toStd(appId)},
                  {"authorName", json::toStd(authorName)},
                  {"authorAvatar", authorAvatar ? json::string(*authorAvatar) : Json(nullptr)}};
        co_await _client->putJson(path, std::move(body));
    } else {
        co_await _client->deleteJson(path);
    }
    co_return follow;
}

} // namespace inkvale
