#include "features/online_store/data/inkvale_online_store_repository.h"

#include "features/social_core/data/api_path.h"
#include "features/social_core/data/inkvale_social_client.h"
#include "features/social_core/domain/server_error_codes.h"
#include "shared/domain/text_rules.h"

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

QCoro::Task<QList<OnlineStoreWorkItem>> InkvaleOnlineStoreRepository::searchWorks(QString text) {
    const SocialQuery query = {
        {QStringLiteral("appId"), appId},
        {QStringLiteral("status"), QStringLiteral("listed")},
        {QStringLiteral("search"), text},
        {QStringLiteral("take"), 20},
        {QStringLiteral("skip"), 0},
    };
    const Json answer = co_await _client->getJson(QStringLiteral("/social/store"), query);
    co_return storeRead([&] {
        QList<OnlineStoreWorkItem> works;
        if (!answer.is_object()) return works;
        const auto items = answer.find("items");
        if (items == answer.end() || !items->is_array()) return works;
        for (const Json &item : *items) {
            if (item.is_object()) works << OnlineStoreWorkItem::fromJson(item);
        }
        return works;
    });
}

QCoro::Task<std::optional<OnlineStoreNumericAuthorMatch>> InkvaleOnlineStoreRepository::findAuthorByNumericId(QString text) {
    const QString number = TextRules::trim(text);
    if (!isOnlineStoreNumericId(number) || !_client->isAuthenticated()) co_return std::nullopt;
    try {
        const QString path = ApiPath(QStringLiteral("/inkvale/users/by-number")).segment(number).toString();
        const Json answer = co_await _client->getJson(path, {}, true);
        if (!answer.is_object()) co_return std::nullopt;
        const auto item = answer.find("item");
        if (item == answer.end() || !item->is_object()) co_return std::nullopt;
        co_return OnlineStoreNumericAuthorMatch::fromJson(*item);
    } catch (const std::exception &) {
        co_return std::nullopt;
    }
}

} // namespace inkvale
