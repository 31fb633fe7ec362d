#pragma once

#include <QString>

namespace inkvale {

// How an academy's join type reads: open to all, approval required or invite only (any other
// word reads as invite only, as an academy that names none is one).
QString communityJoinTypeLabel(const QString &joinType);

} // namespace inkvale
