#pragma once

#include "shared/data/json_support.h"

#include <QString>

namespace inkvale {

// How the analysis mapper reads the keys of a chapter analysis, which comes from the AI
// gateway and is treated as outside input.

// Strings stored from an analysis are cut to this many UTF-16 units: one answer must not
// bloat the database.
inline constexpr qsizetype chapterAnalysisMaxStoredUnits = 4000;

// "text": a string, or absent or null as the empty string; any other type fails the run
// with a "json_type_error" naming the key.
QString analysisText(const Json &element, const char *key);
// A section's elements: absent or null as none, a list as itself; anything else fails the
// run like a mistyped text.
Json analysisSectionList(const Json &analysis, const char *key);
// "text form": any value's default text. Absent and null give the empty string; a string is
// itself; numbers and booleans as in JSON; a list "[a, b]"; an object "{k: v, k2: v2}".
QString analysisTextForm(const Json &value);
QString analysisTextForm(const Json &element, const char *key);
// The key's value when present and not null.
const Json *analysisMember(const Json &element, const char *key);
// "raw": the value as it came, or `fallback` when absent, with every string inside cut.
Json analysisRaw(const Json &element, const char *key, Json fallback);
// A copy with every string (values and keys alike) cut to chapterAnalysisMaxStoredUnits,
// never splitting a surrogate pair. Recursion is bounded by the parser's nesting limit.
Json cutAnalysisStrings(const Json &value);
QString cutAnalysisString(const QString &text);
// Not null, and its text form is not blank: an empty list, a number or false count.
bool analysisHasText(const Json &value);

} // namespace inkvale
