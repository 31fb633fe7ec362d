#pragma once

#include "shared/data/json_support.h"

#include <QString>

#include <ostream>

// Readable failure output for texts.
inline void PrintTo(const QString &text, std::ostream *out) { *out << '"' << text.toStdString() << '"'; }

namespace inkvale::test {

inline Json aiJson(const char *text) { return Json::parse(text); }

} // namespace inkvale::test
