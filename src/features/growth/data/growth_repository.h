#pragma once

#include "features/growth/domain/growth_records.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace inkvale {

// Read-only access to the server's growth ledger. None always means growth is not available
// here (switched off, or the resource does not exist); malformed answers and transport
// failures are errors.
class GrowthRepository {
public:
    virtual ~GrowthRepository() = default;
    virtual QCoro::Task<std::optional<GrowthSummary>> fetchMe() = 0;
    virtual QCoro::Task<std::optional<GrowthLedgerPage>> fetchLedger(std::optional<QString> cursor) = 0;
    virtual QCoro::Task<std::optional<QList<GrowthRule>>> fetchRules() = 0;
    virtual QCoro::Task<std::optional<GrowthPublicSummary>> fetchPublicSummary(QString userId) = 0;
};

} // namespace inkvale
