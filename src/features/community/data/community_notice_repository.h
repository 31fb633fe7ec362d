#pragma once

#include "features/community/domain/community_notice_item.h"

#include <QList>

#include <qcoro/qcorotask.h>

namespace inkvale {

// The platform's public notices; no sign-in needed.
class CommunityNoticeRepository {
public:
    virtual ~CommunityNoticeRepository() = default;

    // The newest notices with a title, in the server's order; an answer without a "data" list
    // gives none. Transport and HTTP failures reach the caller.
    virtual QCoro::Task<QList<CommunityNoticeItem>> listPublicNotices(int limit = 3) = 0;
};

} // namespace inkvale
