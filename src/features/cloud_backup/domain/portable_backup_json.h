#pragma once

#include "shared/data/json_support.h"

#include <QByteArray>

#include <string>

namespace inkvale {

// The one canonical JSON writer of portable backups: manifests, content fingerprints and
// safety rows. Two devices must write the same bytes for the same content, so nothing here
// depends on the library's own number or string formatting.
//
// Compact; members in insertion order; a string escapes only '"', '\\', the five short
// control escapes (\b \t \n \f \r) and the other code points below U+0020 as \u00xx (lower
// case); everything else, "/", U+007F and non-ASCII included, is written raw. Bytes that
// are not UTF-8 are written as U+FFFD. Integers in decimal; reals as portableBackupRealText.
QByteArray encodePortableBackupJson(const Json &value);
void appendPortableBackupJson(std::string &out, const Json &value);

// The shortest digits that read back to the same double, laid out the way ECMAScript turns
// a number into text (plain decimal for 1e-6 <= |x| < 1e21, else "1e+21" or "1.5e-7"), with
// ".0" appended to a plain form without a point. Negative zero is "0.0"; a value that is
// not finite is "null".
std::string portableBackupRealText(double value);

// A JSON text member from a QString, unpaired surrogates written as U+FFFD (the way the text
// reaches disk), so the encoding never depends on how a library spells a broken character.
Json portableJsonText(const QString &text);

} // namespace inkvale
