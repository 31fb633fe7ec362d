/*
 * Formats a release time as ISO text with milliseconds, adding "Z" unless the stored time is
 * local.
 */
#include "features/settings/data/settings_update_service.h"

namespace inkvale {

QString SettingsReleaseNote::releasedAtIso() const {
    if (!releasedAt || !releasedAt->isValid()) return {};
    const QString wall = releasedAt->toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
    return releasedAt->timeSpec() == Qt::LocalTime ? wall : wall + QLatin1Char('Z');
}

} // namespace inkvale
