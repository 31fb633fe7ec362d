#pragma once

#include <QString>

namespace inkvale {

// Yuan with exactly two decimals, worked out in integers: 12345 → "123.45", -5 → "-0.05".
QString fenToYuan(qint64 fen);
// The same without a sign, for amounts shown as money taken back ("-¥" + this).
QString fenToYuanMagnitude(qint64 fen);

} // namespace inkvale
