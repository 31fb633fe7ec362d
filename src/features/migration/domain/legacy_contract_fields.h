#pragma once

#include "shared/data/json_support.h"

#include <QString>

namespace inkvale {

// Required members of the portable format's records; a missing one, or one of another type,
// raises LegacyBackupContractException naming only the key.
class LegacyContractFields {
public:
    // A string that is not blank: "Missing or invalid string: <key>".
    static QString string(const Json &object, const char *key);
    // An integer, never a decimal: "Missing or invalid integer: <key>". Past the 64-bit range
    // it saturates.
    static qint64 integer(const Json &object, const char *key);
    // "Missing or invalid object: <key>".
    static const Json &object(const Json &object, const char *key);
    // "Missing or invalid boolean: <key>".
    static bool boolean(const Json &object, const char *key);
};

} // namespace inkvale
