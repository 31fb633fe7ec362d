#pragma once

#include "qt_printers.h"

#include <QString>

#include <optional>
#include <ostream>

// Readable failure output for the optional texts the migration tests compare.
inline void PrintTo(const std::optional<QString> &text, std::ostream *out) {
    if (text) {
        PrintTo(*text, out);
    } else {
        *out << "nothing";
    }
}
