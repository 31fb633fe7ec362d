/*
 * Whole finite values print without a fraction, others with two decimals: 12, then 12.50.
 */
#include "features/wallet/domain/credit_format.h"

#include <cmath>

namespace inkvale {

QString formatCredits(double value) {
    if (std::isfinite(value) && value == std::round(value)) return QString::number(static_cast<qint64>(value));
    return QString::number(value, 'f', 2);
}

} // namespace inkvale
