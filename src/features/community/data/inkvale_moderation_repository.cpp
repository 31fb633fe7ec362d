/*
 * Fetches the first page of open moderation items and posts decisions on single items, both
 * through the shared client. A missing list reads as an empty page, while a list of the wrong type
 * fails the call, so the two stay distinguishable to the caller.
 */
#include "features/community/data/inkvale_moderation_repository.h"

#include "features/community/data/community_path_segment.h"
#include "features/social_core/data/inkvale_social_client.h"
#include "features/social_core/domain/social_json_readers.h"

#include <utility>

namespace inkvale {

InkvaleModerationRepository::InkvaleModerationRepository(std::shared_ptr<InkvaleSocialClient> client) : _client(std::move(client)) {}

QCoro::Task<SocialPagedResponse<ModerationItem>> InkvaleModerationRepository::listItems(QString communityId) {
    SocialQuery query{{QStringLiteral("take"), QString::number(pageSize)}, {QStringLiteral("skip"), QStringLiteral("0")}};
    // An empty id leaves the parameter out altogether instead of sending it empty.
    if (!communityId.isEmpty()) query.append({QStringLiteral("communityId"), communityId});
    query.append({QStringLiteral("queueStatus"), QStringLiteral("open")});
    const Json answer = co_await _client->getJson(QStringLiteral("/social/moderation"), query, true);
    SocialPagedResponse<ModerationItem> page;
    page.page = 1;
    page.pageSize = pageSize;
    if (answer.is_object()) {
        const auto items = answer.find("items");
        if (items != answer.end() && !items->is_null()) {
            if (!items->is_array()) {
                throw AppException(QStringLiteral("type_error"), QStringLiteral("The moderation answer's \"items\" is not a list."));
            }
            for (const Json &entry : *items) page.items.append(ModerationItem::fromJson(entry));
        }
    }
    // Without a total from the server the count of decoded items stands in, so three items and no
    // "total" give 3.
    page.total = socialjson::readInteger(answer, "total").value_or(page.items.size());
    co_return page;
}

QCoro::Task<> InkvaleModerationRepository::performAction(QString action, QString itemId) {
    // The segment for the id has to bring its own leading slash, because the text before it ends
    // without one.
    const QString path = QStringLiteral("/social/moderation") + communitySegment(itemId, QStringLiteral("moderation item id")) +
                         QStringLiteral("/action");
    Json body{{"action", json::toStd(action)}};
    co_await _client->postJson(path, std::move(body));
}

} // namespace inkvale
