/*
 * Builds the small Json record that describes where a cover came from and when it was written.
 */
#include "features/cover/domain/cover_metadata.h"

#include "app/platform/app_clock.h"

#include <QDateTime>

namespace inkvale {

Json coverMetadata(const QString &source, const QString &coverSource, const std::shared_ptr<AppClock> &clock,
                   const std::optional<QString> &title) {
    // A null clock falls back to the system time.
    const qint64 nowMs = clock ? clock->nowMs() : QDateTime::currentMSecsSinceEpoch();
    Json metadata = Json::object();
    metadata["coverSource"] = coverSource.toStdString();
    metadata["source"] = source.toStdString();
    metadata["updatedAt"] =
        QDateTime::fromMSecsSinceEpoch(nowMs).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")).toStdString();
    // An absent title leaves the key out, while an empty one is still written.
    if (title) metadata["title"] = title->toStdString();
    return metadata;
}

} // namespace inkvale
