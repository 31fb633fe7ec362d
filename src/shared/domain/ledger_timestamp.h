#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace inkvale {

// Reads an ISO-8601 timestamp as the server writes it: a year of four to six digits with an
// optional sign, month and day (hyphens optional), then optionally a space or "T" and the
// hour with optional minutes, seconds and a fraction after "." or "," (colons optional),
// and then optionally a zone ("Z", "z", or a sign with two hour and optionally two minute
// digits, colon optional, each form optionally after one space). A text without a zone is
// read as UTC. Nothing for anything else, including dates and times that do not exist.
// `zoned`, when given, tells whether the text carried a zone.
std::optional<QDateTime> parseLedgerTimestamp(const QString &text, bool *zoned = nullptr);

// The short local date and time of ledgers, tickets and release notes: "YYYY-MM-DD HH:mm" in
// the device's time zone. A blank text, or one that is no timestamp, comes back as given.
QString formatLedgerTimestamp(const QString &text);

} // namespace inkvale
