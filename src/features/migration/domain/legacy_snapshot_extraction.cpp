/*
 * Holds one extraction's source, documents and counts, and encodes the payload or the inventory on
 * request. Both documents are moved into shared constants, so copying the object does not copy the
 * JSON.
 */
#include "features/migration/domain/legacy_snapshot_extraction.h"

namespace inkvale {

LegacySnapshotExtraction::LegacySnapshotExtraction(LegacyBackupSource source, Json payload, Json inventory,
                                                   qint64 exportedEntryCount, qint64 warningCount)
    : _source(std::move(source)), _payload(std::make_shared<const Json>(std::move(payload))),
      _inventory(std::make_shared<const Json>(std::move(inventory))), _exportedEntryCount(exportedEntryCount),
      _warningCount(warningCount) {}

namespace {
// Invalid UTF-8 in a string becomes U+FFFD here, where the default handler would throw.
QByteArray legacyEncodeDocument(const Json &document) {
    return QByteArray::fromStdString(document.dump(-1, ' ', false, Json::error_handler_t::replace));
}
} // namespace

QByteArray LegacySnapshotExtraction::encodePayload() const { return legacyEncodeDocument(*_payload); }

QByteArray LegacySnapshotExtraction::encodeInventory() const { return legacyEncodeDocument(*_inventory); }

} // namespace inkvale
