/*
 * Parses JSON literals in one call for the AI tests.
 */
#pragma once

#include "shared/data/json_support.h"

#include <QString>

#include <ostream>

namespace inkvale::test {

inline Json aiJson(const char *text) { return Json::parse(text); }

} // namespace inkvale::test
