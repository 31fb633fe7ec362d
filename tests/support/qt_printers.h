#pragma once

#include <QString>

#include <ostream>

// A failing comparison of texts prints them as text, not as a dump of their bytes. Seen by
// every test source through the precompiled header.
inline void PrintTo(const QString &text, std::ostream *os) { *os << '"' << text.toStdString() << '"'; }
