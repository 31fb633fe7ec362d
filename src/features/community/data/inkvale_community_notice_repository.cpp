#include "features/community/data/inkvale_community_notice_repository.h"

#include "features/social_core/data/inkvale_social_client.h"

namespace inkvale {

InkvaleCommunityNoticeRepository::InkvaleCommunityNoticeRepository(std::shared_ptr<InkvaleSocialClient> client)
    : _client(std::move(client)) {}

QCoro::Task<QList<CommunityNoticeItem>> InkvaleCommunityNoticeRepository::listPublicNotices(int limit) {
    const SocialQuery query = {{QStringLiteral("start"), 0}, {QStringLiteral("limit"), limit}};
    const Json answer = co_await _client->getJson(QStringLiteral("/news"), query);
    QList<CommunityNoticeItem> notices;
    const auto data = answer.is_object() ? answer.find("data") : answer.end();
    if (data == answer.end() || !data->is_array()) co_return notices;
    for (const Json &entry : *data) {
        if (!entry.is_object()) continue;
        CommunityNoticeItem notice = CommunityNoticeItem::fromJson(entry);
        if (!notice.title.isEmpty()) notices.append(std::move(notice));
    }
    co_return notices;
}

} // namespace inkvale
