#pragma once

#include "features/community/data/academy_master_repository.h"

#include <memory>

namespace inkvale {

class InkvaleSocialClient;

// Over the shared back-end client; keeps no state, so calls may overlap.
class InkvaleAcademyMasterRepository final : public AcademyMasterRepository {
public:
    explicit InkvaleAcademyMasterRepository(std::shared_ptr<InkvaleSocialClient> client);

    QCoro::Task<AcademyMasterStatus> fetchStatus() override;
    QCoro::Task<Json> submitApplication() override;
    QCoro::Task<Json> fetchPromotionSummary(int days) override;
    QCoro::Task<Json> fetchRefundDebt() override;
    QCoro::Task<Json> fetchEarningsSummary() override;
    QCoro::Task<Json> fetchDirectAcademies() override;
    QCoro::Task<Json> fetchAcademyPromotion(QString academyId, int days) override;

private:
    const std::shared_ptr<InkvaleSocialClient> _client;
};

} // namespace inkvale
