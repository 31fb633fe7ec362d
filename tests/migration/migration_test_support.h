#pragma once

#include <QString>

#include <optional>
#include <ostream>

// Readable failure output for the texts the migration tests compare.
inline void PrintTo(const QString &text, std::ostream *out) { *out << '"' << text.toStdString() << '"'; }
inline void PrintTo(const std::optional<QString> &text, std::ostream *out) {
    if (text) {
        PrintTo(*text, out);
    } else {
        *out << "nothing";
    }
}
