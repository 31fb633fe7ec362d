#pragma once

#include <QString>

#include <optional>

namespace inkvale {

// A number typed into a calls form: an optional sign, then decimal digits, or "0x" and
// hexadecimal digits; nothing around it. A leading zero is still decimal ("010" is 10), and a
// value outside 64 bits does not parse.
std::optional<qint64> callParseInt64(const QString &text);

} // namespace inkvale
