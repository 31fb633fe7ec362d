#pragma once

#include "shared/data/json_support.h"

#include <QString>

#include <optional>

namespace inkvale {

// How restore reads the members of a payload record. The two required kinds refuse with
// the format error "portable_backup_payload_invalid"; the others give their default for a
// missing or null member and raise the JSON type error for a member of another type.
namespace portable_payload {

// A non-empty text.
QString requiredText(const Json &record, const char *key);
// Missing or null gives the default; a text is taken unchanged.
QString text(const Json &record, const char *key, const QString &fallback);
std::optional<QString> optionalText(const Json &record, const char *key);
// A JSON integer: no fraction and no exponent, so 3.0 and "3" are not.
qint64 requiredInteger(const Json &record, const char *key);
std::optional<qint64> optionalInteger(const Json &record, const char *key);
// Any number, read as a real.
std::optional<double> optionalNumber(const Json &record, const char *key);
// The payload's member that must be present and a list of objects.
const Json &objectList(const Json &payload, const char *key);

} // namespace portable_payload
} // namespace inkvale
