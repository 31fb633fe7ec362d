#pragma once

#include "features/community/data/community_repository.h"

#include <memory>

namespace inkvale {

class InkvaleSocialClient;

// The community calls over the shared back-end client. The community module makes the one
// instance with `create`, which also fills the process-wide latest-instance slot: the message
// action provider, which has no registry, reaches the repository through it.
class InkvaleCommunityRepository final : public CommunityRepository {
public:
    static std::shared_ptr<InkvaleCommunityRepository> create(std::shared_ptr<InkvaleSocialClient> client);
    // The repository made last, while it is alive and its client open (the registry's disposal
    // closes the client); none before the community module has run.
    static std::shared_ptr<InkvaleCommunityRepository> latestInstance();

    QCoro::Task<CommunityListItem> getCommunity(QString communityId) override;
    QCoro::Task<CommunityPolicySnapshot> getCommunityPolicySnapshot(QString communityId) override;
    QCoro::Task<std::optional<CommunityHomeFeed>> findHomeFeed() override;
    QCoro::Task<CommunityPublicOverview> getPublicOverview() override;
    QCoro::Task<SocialPagedResponse<CommunityListItem>> listPublicCommunities(CommunityAllianceMode mode, int page = 1,
                                                                              int pageSize = 10) override;
    QCoro::Task<QList<CommunityListItem>> searchCommunities(QString query) override;
    QCoro::Task<SocialPagedResponse<CommunityListItem>> listMineCommunities(int pageSize) override;
    QCoro::Task<CommunityListItem> resolveInviteCode(QString code) override;

    QCoro::Task<CommunityListItem> createCommunity(CommunityUpsertDraft draft) override;
    QCoro::Task<CommunityListItem> updateCommunity(CommunityUpsertDraft draft) override;
    QCoro::Task<CommunityListItem> updateCommunityCover(QString communityId, std::optional<QString> coverId,
                                                        std::optional<QString> coverSource,
                                                        std::optional<QString> coverUrl) override;
    QCoro::Task<> dissolveCommunity(QString communityId) override;

    QCoro::Task<> joinCommunity(QString communityId, std::optional<QString> inviteCode = std::nullopt,
                                std::optional<QString> inviterCode = std::nullopt) override;
    QCoro::Task<> leaveCommunity(QString communityId) override;

    QCoro::Task<QList<CommunityMemberItem>> listMembers(QString communityId, int pageSize = 50) override;
    QCoro::Task<QList<CommunityMemberItem>> listActiveMembers(QString communityId, int limit) override;
    QCoro::Task<CommunityMemberItem> setMemberRole(QString communityId, QString role, QString userId) override;
    QCoro::Task<> muteMember(QString communityId, QString userId, std::optional<QDateTime> until) override;
    QCoro::Task<> removeMember(QString communityId, QString userId) override;
    QCoro::Task<> transferPrimaryOwner(QString communityId, QString userId) override;

    QCoro::Task<CommunityJoinRequestPage> listJoinRequestPage(QString communityId) override;
    QCoro::Task<> approveJoinRequest(QString communityId, QString requestId) override;
    QCoro::Task<> rejectJoinRequest(QString communityId, QString requestId, std::optional<QString> note = std::nullopt) override;

    QCoro::Task<std::optional<CommunityVerificationRequest>> getCommunityVerification(QString communityId) override;
    QCoro::Task<CommunityVerificationRequest> submitCommunityVerification(QString communityId,
                                                                          CommunityVerificationDraft draft) override;
    QCoro::Task<SocialPagedResponse<CommunityVerificationRequest>> listCommunityVerificationRequests(
        std::optional<QString> status) override;
    QCoro::Task<CommunityVerificationRequest> reviewCommunityVerification(std::optional<QString> note, QString requestId,
                                                                          QString status) override;
    QCoro::Task<Json> getPublicApplication(QString communityId) override;
    QCoro::Task<Json> setPublicApplication(QString communityId, bool isPublic, QString joinType) override;

    QCoro::Task<> followAuthor(QString authorId) override;
    QCoro::Task<> unfollowAuthor(QString authorId) override;

    // The text a mute end is sent as: the local date and time to the millisecond followed by
    // the local offset ("2026-03-21T09:05:07.123+08:00"), so a server that ignores the offset
    // reads the digits the user saw and one that honours it gets the instant.
    static QString muteUntilText(const QDateTime &until);

private:
    explicit InkvaleCommunityRepository(std::shared_ptr<InkvaleSocialClient> client);

    QCoro::Task<CommunityListItem> _putCommunity(QString communityId, Json body);

    const std::shared_ptr<InkvaleSocialClient> _client;
};

} // namespace inkvale
