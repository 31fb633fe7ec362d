/*
 * Declares one class that serves two repository interfaces, so browsing, publishing and
 * organization screens work through the same object and the same client. Callers hold whichever
 * interface they need and await the returned tasks. Apart from the client pointer there is no
 * shared state, so no operation has to precede another, and parallel requests do not affect each
 * other here.
 */
#pragma once

#include "features/call_for_works/data/call_repository.h"
#include "features/call_for_works/data/publisher_organization_repository.h"
#include "features/social_core/data/inkvale_social_client.h"

#include <memory>

namespace inkvale {

// The calls and publisher-organization operations over the back-end client. Every call id is
// sent as one path segment; an empty id, "." or ".." is refused before sending.
class InkvaleCallRepository final : public CallRepository, public PublisherOrganizationRepository {
public:
    explicit InkvaleCallRepository(std::shared_ptr<InkvaleSocialClient> client);

    // Callers going through CallRepository get the defaults written there, not these, so both
    // declarations must keep page 1 and size 20.
    QCoro::Task<SocialPagedResponse<CallItem>> listCalls(CallFilter filter, qint64 page = 1, qint64 pageSize = 20) override;
    QCoro::Task<CallItem> getCall(QString callId) override;
    QCoro::Task<CallItem> createCall(CallDraft draft) override;
    QCoro::Task<CallItem> updateCall(QString callId, CallDraft draft) override;
    QCoro::Task<CallItem> closeCall(QString callId) override;
    QCoro::Task<> deleteCall(QString callId) override;
    QCoro::Task<CallItem> setFavorite(QString callId, bool favorited) override;
    QCoro::Task<SocialPagedResponse<CallItem>> listMyCalls(qint64 pageSize = 100) override;
    QCoro::Task<SocialPagedResponse<CallItem>> listMyFavorites(qint64 pageSize = 100) override;
    QCoro::Task<> reportCall(QString callId, std::optional<QString> reasonCode = std::nullopt) override;
    QCoro::Task<CallDictionary> loadDictionary() override;
    bool isAuthenticated() const override;
    SocialApiException normalizeError(std::exception_ptr error) const override;

    // From here on the methods belong to PublisherOrganizationRepository.
    QCoro::Task<PublisherOrganizationState> fetchPublisherOrganization() override;
    QCoro::Task<QList<PublisherCategoryOption>> loadPublisherCategories() override;
    QCoro::Task<PublisherOrganization> submitPublisherOrganization(PublisherOrganizationSubmission submission) override;
    QCoro::Task<QList<PublisherOrganizationRequest>> listPublisherOrganizationRequests() override;

private:
    // The first page of 100 of a list of one's own.
    QCoro::Task<SocialPagedResponse<CallItem>> _ownList(QString path);

    // Must not be null, since isAuthenticated and the requests use it without a check. Running
    // operations hold copies, so the client may outlive this object.
    std::shared_ptr<InkvaleSocialClient> _client;
};

} // namespace inkvale
