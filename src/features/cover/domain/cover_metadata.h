#pragma once

#include "shared/data/json_support.h"

#include <QString>

#include <memory>
#include <optional>

namespace inkvale {

class AppClock;

// The metadata stored with a work's cover: {"coverSource", "source", "updatedAt", "title"?}.
// "updatedAt" is local wall time without a zone ("yyyy-MM-ddTHH:mm:ss.zzz"), the form other
// parts of the application already read. Being zoneless it is ambiguous across time-zone and
// daylight-saving changes, so nothing orders or compares covers by it.
Json coverMetadata(const QString &source, const QString &coverSource, const std::shared_ptr<AppClock> &clock,
                   const std::optional<QString> &title = std::nullopt);

} // namespace inkvale
