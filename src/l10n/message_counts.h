#pragma once

#include <QLatin1StringView>
#include <QStringView>

namespace inkvale {

// The placeholder whose value picks a key's "…One" form: "count" unless the inventory names
// another ("reward" for "Checked in: +{reward} credits."). Generated from the inventory.
QLatin1StringView messageCountedPlaceholder(QStringView key);

} // namespace inkvale
