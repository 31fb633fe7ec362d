#pragma once

#include <QString>

namespace inkvale {

// The style sheet of a rounded choice chip in the current scheme: the chosen one filled and
// outlined in the primary colour, the others only outlined.
QString sharedChoiceChipStyle(bool chosen);

} // namespace inkvale
