#pragma once

#include "shared/data/json_support.h"

#include <initializer_list>
#include <optional>

namespace inkvale {

// Tolerant readers every cover document reader and edit goes through. A copy of a Json value
// is already deep, so the copies below are plain copies.

// Null stays null; any other value is copied.
Json deepCopyValue(const Json &value);
// The object copied, or a new empty object for any other value.
Json deepCopyJsonMap(const Json &value);
// An object copied; any other value gives a new empty object.
Json asJsonMap(const Json &value);
// An array copied; any other value gives a new empty array.
Json asJsonList(const Json &value);
// A finite number as a double; anything else (strings, infinities, NaN) is absent, so the
// reader's default applies and nothing non-finite is ever written back.
std::optional<double> asDouble(const Json &value);
// An integer unchanged, a finite decimal truncated toward zero (saturating at the 64-bit
// range), anything else absent.
std::optional<qint64> asInt(const Json &value);
// A copy of the object without the named members.
Json copyJsonMapWithoutKeys(const Json &map, std::initializer_list<const char *> names);

// The member of an object, or a null value when the object has none (or is no object).
const Json &jsonMember(const Json &object, const char *name);

} // namespace inkvale
