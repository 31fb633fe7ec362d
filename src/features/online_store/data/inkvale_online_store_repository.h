#pragma once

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

    // One operation of an academy's manager on a work (featured, pinned or its listing), with
    // the reason given; answers the work as it is now. Only the fields given are sent.
    struct CommunityWorkOperation {
        std::optional<bool> isRecommended;
        std::optional<bool> isPinned;
        std::optional<QString> status;
    };
    QCoro::Task<OnlineStoreWorkItem> updateCommunityWorkOperation(OnlineStoreWorkItem work, QString reason,
                                                                  CommunityWorkOperation operation);
    // Follows or unfollows an author's store profile; answers the state asked for. A blank
    // author id sends nothing.
    QCoro::Task<bool> setAuthorProfileFollow(std::optional<QString> authorAvatar, QString authorId, QString authorName,
                                             bool follow);

private:
    const std::shared_ptr<InkvaleSocialClient> _client;
};

} // namespace inkvale
