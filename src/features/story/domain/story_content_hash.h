#pragma once

#include <QString>
#include <QStringView>

namespace inkvale {

// 32-bit FNV-1a over UTF-16 code units (offset basis 0x811c9dc5, prime 16777619).
quint32 fnv1a32(QStringView text);

// The content hash of chapter bodies and history snapshots: FNV-1a of the text as eight
// lower-case hexadecimal digits ("811c9dc5" for the empty text). Unpaired surrogates enter
// as U+FFFD, the way the text is written to disk, so a re-read body hashes the same.
QString storyContentHash(QStringView text);
quint32 storyContentHashValue(QStringView text);

} // namespace inkvale
