#include "shared/domain/credit_format.h"

#include <cmath>

namespace inkvale {

QString formatCredits(double value) {
    if (std::isfinite(value) && value == std::round(value)) {
        // A server may send any double: beyond 64 bits the cast would be undefined.
        if (std::fabs(value) < 9.2e18) return QString::number(static_cast<qint64>(value));
        return QString::number(value, 'f', 0);
    }
    return QString::number(value, 'f', 2);
}

} // namespace inkvale
