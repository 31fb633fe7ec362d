#pragma once

#include <QString>

namespace inkvale {

// The one way a credit amount is written: whole values without decimals ("12", "-3"),
// all others with exactly two ("0.50").
QString formatCredits(double value);

} // namespace inkvale
