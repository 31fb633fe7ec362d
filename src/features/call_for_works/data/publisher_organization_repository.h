#pragma once

#include "features/call_for_works/domain/publisher_organization.h"

#include <QList>

#include <qcoro/qcorotask.h>

namespace inkvale {

// The user's publisher organization and its verification requests on the server. Every read
// of an organization record is strict: a member of the wrong type fails the operation.
class PublisherOrganizationRepository {
public:
    virtual ~PublisherOrganizationRepository() = default;

    // Signed in only.
    virtual QCoro::Task<PublisherOrganizationState> fetchPublisherOrganization() = 0;
    // Signed out too.
    virtual QCoro::Task<QList<PublisherCategoryOption>> loadPublisherCategories() = 0;
    // The organization as the server holds it after the submission; signed in only.
    virtual QCoro::Task<PublisherOrganization> submitPublisherOrganization(PublisherOrganizationSubmission submission) = 0;
    // Signed in only.
    virtual QCoro::Task<QList<PublisherOrganizationRequest>> listPublisherOrganizationRequests() = 0;
};

} // namespace inkvale
