#pragma once

#include "shared/data/json_support.h"

#include <QString>

#include <initializer_list>
#include <optional>

namespace inkvale::messagejson {

// The first of these members that is present and not null, or nothing.
const Json *firstPresent(const Json &object, std::initializer_list<const char *> keys);

// A value turned into text unchanged: a string as it is, 12 as "12", true as "true"; null and
// nothing as the empty text.
QString textForm(const Json *value);
QString textOf(const Json &object, std::initializer_list<const char *> keys);

// The text form read as a decimal integer (blanks around it allowed); nothing when it is not one
// (a real such as 1.5 included).
std::optional<qint64> integerOfText(const Json *value);
// As above, and when that fails a JSON number truncated towards zero.
std::optional<qint64> integerOrTruncated(const Json *value);

} // namespace inkvale::messagejson
