/*
 * Turns stored date text into a QDateTime, rejecting text that yields no valid one.
 */
#include "shared/data/iso_date_time.h"

#include "shared/domain/ledger_timestamp.h"

namespace inkvale {

std::optional<QDateTime> parseIsoDateTime(const QString &text) {
    bool zoned = false;
    const std::optional<QDateTime> instant = parseLedgerTimestamp(text, &zoned);
    if (!instant || !instant->isValid()) return std::nullopt;
    if (zoned) return instant;
    // Keeps the clock digits and changes just their zone.
    return QDateTime(instant->date(), instant->time(), Qt::LocalTime);
}

} // namespace inkvale
