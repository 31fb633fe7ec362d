#pragma once

#include "features/community/domain/community_home_feed.h"
#include "features/community/domain/community_join_request.h"
#include "features/community/domain/community_list_item.h"
#include "features/community/domain/community_member_item.h"
#include "features/community/domain/community_public_overview.h"
#include "features/community/domain/community_upsert_draft.h"
#include "features/community/domain/community_verification.h"
#include "features/social_core/domain/community_policy_snapshot.h"
#include "features/social_core/domain/social_paged_response.h"
#include "shared/data/json_support.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace inkvale {

// The order of the public academy list.
enum class CommunityAllianceMode { recommended, hot, latest };

// "recommended", "hot" or "latest".
QString toWire(CommunityAllianceMode mode);

// The back end's community calls: academies, the home feed and the platform totals, the public
// directory and search, creating, editing and dissolving, membership, invite codes, members
// and roles, join requests, verification, the public application and following authors.
// Every call is one request and returns freshly read records; nothing is cached.
//
// Failures: sign-in errors carry the operation's label ("加入书院需要先登录。"), an id that
// cannot be one path segment fails before sending ("path_segment_invalid"), and an answer
// without the shape the call needs fails with a MalformedResponseError naming it ("Missing
// community item.").
class CommunityRepository {
public:
    virtual ~CommunityRepository() = default;

    // ---- Academies and the home
    virtual QCoro::Task<CommunityListItem> getCommunity(QString communityId) = 0;
    virtual QCoro::Task<CommunityPolicySnapshot> getCommunityPolicySnapshot(QString communityId) = 0;
    // Never fails: a failed request or an answer without its three parts gives nothing.
    virtual QCoro::Task<std::optional<CommunityHomeFeed>> findHomeFeed() = 0;
    virtual QCoro::Task<CommunityPublicOverview> getPublicOverview() = 0;
    virtual QCoro::Task<SocialPagedResponse<CommunityListItem>> listPublicCommunities(CommunityAllianceMode mode, int page = 1,
                                                                                      int pageSize = 10) = 0;
    // The first 20 public academies matching the query (all of them for a blank query); an
    // answer without a list gives none.
    virtual QCoro::Task<QList<CommunityListItem>> searchCommunities(QString query) = 0;
    // The viewer's academies as page 1 of that size; signed out, an empty page of size 10
    // without a request.
    virtual QCoro::Task<SocialPagedResponse<CommunityListItem>> listMineCommunities(int pageSize) = 0;
    // The academy an invite code opens; the code is trimmed and upper-cased.
    virtual QCoro::Task<CommunityListItem> resolveInviteCode(QString code) = 0;

    // ---- Creating, editing and dissolving
    virtual QCoro::Task<CommunityListItem> createCommunity(CommunityUpsertDraft draft) = 0;
    virtual QCoro::Task<CommunityListItem> updateCommunity(CommunityUpsertDraft draft) = 0;
    virtual QCoro::Task<CommunityListItem> updateCommunityCover(QString communityId, std::optional<QString> coverId,
                                                                std::optional<QString> coverSource,
                                                                std::optional<QString> coverUrl) = 0;
    virtual QCoro::Task<> dissolveCommunity(QString communityId) = 0;

    // ---- Membership of the signed-in user
    // Joins, or files a join request; which depends on the academy's join type.
    virtual QCoro::Task<> joinCommunity(QString communityId, std::optional<QString> inviteCode = std::nullopt,
                                        std::optional<QString> inviterCode = std::nullopt) = 0;
    virtual QCoro::Task<> leaveCommunity(QString communityId) = 0;

    // ---- Members, for the academy's managers
    virtual QCoro::Task<QList<CommunityMemberItem>> listMembers(QString communityId, int pageSize = 50) = 0;
    // Most active first, as the server orders them.
    virtual QCoro::Task<QList<CommunityMemberItem>> listActiveMembers(QString communityId, int limit) = 0;
    virtual QCoro::Task<CommunityMemberItem> setMemberRole(QString communityId, QString role, QString userId) = 0;
    // None lifts a mute.
    virtual QCoro::Task<> muteMember(QString communityId, QString userId, std::optional<QDateTime> until) = 0;
    virtual QCoro::Task<> removeMember(QString communityId, QString userId) = 0;
    // The given member becomes the academy's owner.
    virtual QCoro::Task<> transferPrimaryOwner(QString communityId, QString userId) = 0;

    // ---- Join requests
    // The pending requests of the one page the server answers, with its total.
    virtual QCoro::Task<CommunityJoinRequestPage> listJoinRequestPage(QString communityId) = 0;
    QCoro::Task<QList<CommunityJoinRequest>> listJoinRequests(QString communityId);
    virtual QCoro::Task<> approveJoinRequest(QString communityId, QString requestId) = 0;
    virtual QCoro::Task<> rejectJoinRequest(QString communityId, QString requestId,
                                            std::optional<QString> note = std::nullopt) = 0;

    // ---- Verification and the public application
    // Nothing for an academy that never applied.
    virtual QCoro::Task<std::optional<CommunityVerificationRequest>> getCommunityVerification(QString communityId) = 0;
    virtual QCoro::Task<CommunityVerificationRequest> submitCommunityVerification(QString communityId,
                                                                                  CommunityVerificationDraft draft) = 0;
    virtual QCoro::Task<SocialPagedResponse<CommunityVerificationRequest>> listCommunityVerificationRequests(
        std::optional<QString> status) = 0;
    virtual QCoro::Task<CommunityVerificationRequest> reviewCommunityVerification(std::optional<QString> note,
                                                                                  QString requestId, QString status) = 0;
    // The decoded answers, unchanged: the public-application page reads "conditions",
    // "eligible" and "isPublic".
    virtual QCoro::Task<Json> getPublicApplication(QString communityId) = 0;
    virtual QCoro::Task<Json> setPublicApplication(QString communityId, bool isPublic, QString joinType) = 0;

    // ---- Authors; a blank id does nothing
    virtual QCoro::Task<> followAuthor(QString authorId) = 0;
    virtual QCoro::Task<> unfollowAuthor(QString authorId) = 0;
};

} // namespace inkvale
