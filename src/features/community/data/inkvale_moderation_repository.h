/*
 * Implements the moderation queue interface on a client whose ownership it shares; the pointer is
 * const, so an instance keeps the same client for its whole life.
 */
#pragma once

#include "features/community/data/moderation_repository.h"

#include <memory>

namespace inkvale {

class InkvaleSocialClient;

// Over the shared back-end client.
class InkvaleModerationRepository final : public ModerationRepository {
public:
    explicit InkvaleModerationRepository(std::shared_ptr<InkvaleSocialClient> client);

    QCoro::Task<SocialPagedResponse<ModerationItem>> listItems(QString communityId) override;
    QCoro::Task<> performAction(QString action, QString itemId) override;

private:
    const std::shared_ptr<InkvaleSocialClient> _client;
};

} // namespace inkvale
