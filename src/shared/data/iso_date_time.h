#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace inkvale {

// The ISO-8601 date and time of stored formats (archive manifests, release notes): a time
// with "Z" or a numeric offset is an instant and comes back in UTC; one without either names
// this computer's wall clock and comes back as local time, so a reader that needs UTC can
// refuse it. Fractions of 1 to 6 digits are read to the millisecond. Nothing for text that is
// no date and time, or one that does not exist.
std::optional<QDateTime> parseIsoDateTime(const QString &text);

} // namespace inkvale
