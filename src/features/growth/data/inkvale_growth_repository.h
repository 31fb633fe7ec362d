#pragma once

#include "features/growth/data/growth_repository.h"
#include "features/social_core/data/inkvale_social_client.h"

#include <functional>
#include <memory>

namespace inkvale {

// A JSON GET of the back end: path, query parameters, whether a signed-in user is needed.
using GrowthGetJson = std::function<QCoro::Task<Json>(QString path, SocialQuery query, bool requiresAuth)>;

// The growth repository over one JSON GET function; it keeps no cache.
class InkvaleGrowthRepository final : public GrowthRepository {
public:
    static constexpr int ledgerPageSize = 20;

    explicit InkvaleGrowthRepository(GrowthGetJson getJson);

    QCoro::Task<std::optional<GrowthSummary>> fetchMe() override;
    QCoro::Task<std::optional<GrowthLedgerPage>> fetchLedger(std::optional<QString> cursor) override;
    QCoro::Task<std::optional<QList<GrowthRule>>> fetchRules() override;
    // A blank id is none without a request; any other id is sent as one path segment.
    QCoro::Task<std::optional<GrowthPublicSummary>> fetchPublicSummary(QString userId) override;

private:
    // The answer, or none when the server answered 404.
    QCoro::Task<std::optional<Json>> _read(QString path, SocialQuery query = {}, bool requiresAuth = false);

    GrowthGetJson _getJson;
};

// The repository over the back-end client's JSON GET (its retries, refresh and answer limits).
std::shared_ptr<InkvaleGrowthRepository> growthRepositoryFromClient(std::shared_ptr<InkvaleSocialClient> client);

} // namespace inkvale
