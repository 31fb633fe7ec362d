#pragma once

#include <QtGlobal>

#include <cmath>

namespace inkvale {

// A real truncated toward zero; NaN, the infinities and anything outside the 64-bit range give 0
// (a cast of those would be undefined).
inline qint64 truncToInt64(double value) {
    if (!std::isfinite(value)) return 0;
    const double whole = std::trunc(value);
    // 2^63 is exactly representable; every double below it in magnitude fits.
    if (whole >= 9223372036854775808.0 || whole < -9223372036854775808.0) return 0;
    return static_cast<qint64>(whole);
}

} // namespace inkvale
