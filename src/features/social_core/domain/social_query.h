#pragma once

#include <QList>
#include <QString>
#include <QVariant>

#include <utility>

namespace inkvale {

// Query parameters in the caller's order; a null QVariant is left out.
using SocialQuery = QList<std::pair<QString, QVariant>>;

} // namespace inkvale
