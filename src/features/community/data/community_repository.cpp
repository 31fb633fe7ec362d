/*
 * Holds the two parts of the repository interface that need no back end of their own.
 */
#include "features/community/data/community_repository.h"

namespace inkvale {

QString toWire(CommunityAllianceMode mode) {
    switch (mode) {
    case CommunityAllianceMode::recommended: return QStringLiteral("recommended");
    case CommunityAllianceMode::hot: return QStringLiteral("hot");
    case CommunityAllianceMode::latest: return QStringLiteral("latest");
    }
    // Reached only by a value outside the enumerators.
    return QStringLiteral("recommended");
}

// Drops the page's total; callers that need it use listJoinRequestPage.
QCoro::Task<QList<CommunityJoinRequest>> CommunityRepository::listJoinRequests(QString communityId) {
    CommunityJoinRequestPage page = co_await listJoinRequestPage(std::move(communityId));
    // A member is not moved implicitly, so without the move the list would be copied.
    co_return std::move(page.items);
}

} // namespace inkvale
