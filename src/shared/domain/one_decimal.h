#pragma once

#include <QString>

namespace inkvale {

// A number with exactly one decimal, rounded on its exact binary value with ties away from
// zero, so 1.25 gives "1.3" while 1.15 (stored just below) gives "1.1": the way every rating
// and count of the community reads the same wherever it is shown.
QString formatOneDecimal(double value);

} // namespace inkvale
