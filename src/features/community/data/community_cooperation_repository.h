#pragma once

#include "features/community/domain/community_cooperation.h"

#include <QString>

#include <qcoro/qcorotask.h>

namespace inkvale {

// An academy's cooperation link, its results and revenue terms.
class CommunityCooperationRepository {
public:
    virtual ~CommunityCooperationRepository() = default;

    // The public page of the academy with that invite code; no sign-in needed.
    virtual QCoro::Task<CommunityCooperationData> fetchCooperationPage(QString inviteCode) = 0;
    // The academy's results of the last 30 days; for its managers only.
    virtual QCoro::Task<CommunityPromotionSummary> fetchPromotionSummary(QString communityId) = 0;
    // "page_view" or "invite_click" of a visitor; a blank code sends nothing.
    virtual QCoro::Task<> recordPromotionEvent(QString inviteCode, QString eventType) = 0;
};

// The shareable link of the academy's cooperation page: under an http(s) base with a host,
// that scheme, host and explicit port only, then "/alliance/<code>"; under any other base the
// relative "/alliance/<code>". The code is trimmed and encoded as one segment. The default
// base is the public site the invitation links use, so the copied link opens for whoever gets it.
QString buildCommunityCooperationLink(const QString &inviteCode, const QString &base);
QString buildCommunityCooperationLink(const QString &inviteCode);

} // namespace inkvale
