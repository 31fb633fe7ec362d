#pragma once

#include "features/online_store/domain/online_store_numeric_author_match.h"
#include "features/online_store/domain/online_store_work_item.h"
#include "features/social_core/domain/social_paged_response.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace inkvale {

class InkvaleSocialClient;

// The store's calls over the shared back-end client. Failures of the client reach the caller
// as SocialApiExceptions; an answer without its list fails as a malformed one.
class InkvaleOnlineStoreRepository {
public:
    static inline const QString appId = QStringLiteral("plumet");

    explicit InkvaleOnlineStoreRepository(std::shared_ptr<InkvaleSocialClient> client);

    // The first page of an academy's works: newest first, or its featured works, recommended
    // order, with `featuredOnly`. A blank academy id gives an empty first page without asking.
    QCoro::Task<SocialPagedResponse<OnlineStoreWorkItem>> listCommunityWorks(QString communityId, int pageSize,
                                                                             bool featuredOnly = false,
                                                                             QString status = QStringLiteral("listed"));

    // The first 20 listed works whose title or author matches the text. An answer whose
    // "items" is not a list gives none.
    QCoro::Task<QList<OnlineStoreWorkItem>> searchWorks(QString text);
    // The user whose numeric id the text is (1 to 32 ASCII digits once trimmed), asked only
    // while signed in; any failure is no match.
    QCoro::Task<std::optional<OnlineStoreNumericAuthorMatch>> findAuthorByNumericId(QString text);

private:
    const std::shared_ptr<InkvaleSocialClient> _client;
};

} // namespace inkvale
