#pragma once

#include "features/migration/data/legacy_account_request.h"
#include "features/migration/domain/legacy_cloud_backup_records.h"

#include <qcoro/qcorotask.h>

#include <memory>

namespace inkvale {

// Whether the signed-in account is linked to an old account. Failures are
// LegacyMigrationStatusRepositoryException.
class LegacyMigrationStatusRepository {
public:
    virtual ~LegacyMigrationStatusRepository() = default;

    virtual QCoro::Task<LegacyMigrationLinkStatus> readLinkStatus() = 0;
    virtual void close() = 0;
};

// Over a plain client of its own: GET only, no retry or refresh, given up after 30 s.
class InkvaleLegacyMigrationStatusRepository final : public LegacyMigrationStatusRepository {
public:
    InkvaleLegacyMigrationStatusRepository(std::shared_ptr<UserAuthFeatureConfig> config,
                                           std::shared_ptr<UserSessionController> session,
                                           std::shared_ptr<AppClock> clock = AppClock::system(),
                                           qint64 timeoutMs = PlainApiClient::defaultTimeoutMs);

    QCoro::Task<LegacyMigrationLinkStatus> readLinkStatus() override;
    void close() override { _requests.close(); }

    // The reading of a status body; throws "legacy_migration_status_response_invalid".
    static LegacyMigrationLinkStatus parseLinkStatus(const QByteArray &body);

private:
    LegacyAccountRequester _requests;
};

} // namespace inkvale
