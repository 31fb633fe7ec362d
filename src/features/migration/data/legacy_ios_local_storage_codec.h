#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>

#include <optional>

namespace inkvale {

// How the old product's web storage on an iPhone keeps its values, and the snapshot text
// built from them. Pure functions: the reader that opens the storage uses them.

// A stored value as text. WebKit keeps values as UTF-16: a byte-order mark decides the order;
// without one, bytes that read as UTF-16 little-endian (more than 3 bytes, no U+0000 in that
// reading, and not clean UTF-8) are read so; everything else is UTF-8 with malformed
// sequences replaced. A final odd byte is ignored and a lone surrogate becomes U+FFFD.
QString decodeLegacyIosLocalStorageValue(const QByteArray &bytes);

// The snapshot text: compact JSON of "schemaVersion" 1, "sourceUrl" and "entries" (keys in
// ascending order).
QString buildLegacyIosSnapshotEnvelope(const QMap<QString, QString> &entries, const QString &sourceUrl);

// The origin WebKit writes beside a database: up to four length-prefixed strings (1 to 256
// bytes each, an optional 0x01 marker after the length). "scheme://host" from the first two,
// or the single string; none when the file is damaged.
std::optional<QString> decodeLegacyIosStructuredOrigin(const QByteArray &bytes);
// An origin written as plain text; none when it holds control bytes or is blank.
std::optional<QString> decodeLegacyIosPlainTextOrigin(const QByteArray &bytes);

} // namespace inkvale
