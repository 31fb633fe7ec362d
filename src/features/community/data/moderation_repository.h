#pragma once

#include "features/community/domain/moderation_item.h"
#include "features/social_core/domain/social_paged_response.h"

#include <QString>

#include <qcoro/qcorotask.h>

namespace inkvale {

// An academy's moderation queue and its decisions.
class ModerationRepository {
public:
    static constexpr int pageSize = 50;

    virtual ~ModerationRepository() = default;

    // The first 50 open items of the academy; an empty id asks for every academy's queue.
    virtual QCoro::Task<SocialPagedResponse<ModerationItem>> listItems(QString communityId) = 0;
    // Sends one decision ("approve" or "ignore") on one item.
    virtual QCoro::Task<> performAction(QString action, QString itemId) = 0;
};

} // namespace inkvale
