#pragma once

#include "features/migration/domain/legacy_snapshot_extraction.h"

#include <QString>

namespace inkvale {

// Reads a legacy cloud document (".ikvx": one work with its topics, actors and actor lines)
// into the portable form a snapshot extraction gives, so the same planners serve both. Every
// record gets a checked identifier and its work, references are checked, token fields are
// stripped; anything it cannot read raises LegacyIkvxCloudFileException with a short code.
// Stateless and pure.
class LegacyIkvxCloudFileDecoder {
public:
    LegacySnapshotExtraction decode(const QString &text) const;
};

} // namespace inkvale
