#pragma once

#include "features/community/domain/academy_master.h"

#include <QString>

#include <qcoro/qcorotask.h>

namespace inkvale {

// The academy-master programme: the user's standing, the application and the master's figures.
// Every call is one signed-in request; figures come back as the server sent them.
class AcademyMasterRepository {
public:
    virtual ~AcademyMasterRepository() = default;

    virtual QCoro::Task<AcademyMasterStatus> fetchStatus() = 0;
    virtual QCoro::Task<Json> submitApplication() = 0;
    virtual QCoro::Task<Json> fetchPromotionSummary(int days) = 0;
    virtual QCoro::Task<Json> fetchRefundDebt() = 0;
    virtual QCoro::Task<Json> fetchEarningsSummary() = 0;
    virtual QCoro::Task<Json> fetchDirectAcademies() = 0;
    virtual QCoro::Task<Json> fetchAcademyPromotion(QString academyId, int days) = 0;
};

} // namespace inkvale
