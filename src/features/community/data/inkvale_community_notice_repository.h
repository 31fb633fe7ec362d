#pragma once

#include "features/community/data/community_notice_repository.h"

#include <memory>

namespace inkvale {

class InkvaleSocialClient;

// The notices of "/news" over the shared back-end client.
class InkvaleCommunityNoticeRepository final : public CommunityNoticeRepository {
public:
    explicit InkvaleCommunityNoticeRepository(std::shared_ptr<InkvaleSocialClient> client);

    QCoro::Task<QList<CommunityNoticeItem>> listPublicNotices(int limit = 3) override;

private:
    const std::shared_ptr<InkvaleSocialClient> _client;
};

} // namespace inkvale
